#include "server/TrustedProxies.h"

#include <asio/ip/network_v4.hpp>
#include <asio/ip/network_v6.hpp>

#include <charconv>
#include <stdexcept>

namespace server {

asio::ip::address TrustedProxies::Unmapped(asio::ip::address address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

TrustedProxies::TrustedProxies(const std::string& list)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, comma - start);
        start = comma + 1;
        const std::size_t slash = entry.find('/');
        asio::error_code ec;
        const asio::ip::address base = Unmapped(asio::ip::make_address(entry.substr(0, slash), ec));
        const unsigned bits = base.is_v4() ? 32 : 128;
        unsigned prefix = bits;
        if (!ec && slash != std::string::npos) {
            const char* first = entry.data() + slash + 1;
            const char* last = entry.data() + entry.size();
            const auto [end, error] = std::from_chars(first, last, prefix);
            if (first == last || end != last || error != std::errc() || prefix > bits)
                ec = asio::error::invalid_argument;
        }
        if (ec)
            throw std::invalid_argument("\"" + entry + "\" is not an address or a network such as 10.0.0.0/8");
        networks_.push_back({base, prefix});
    }
}

bool TrustedProxies::Trusts(asio::ip::address address) const
{
    address = Unmapped(address);
    for (const Network& network : networks_) {
        if (network.base.is_v4() && address.is_v4()) {
            if (asio::ip::network_v4(network.base.to_v4(), network.prefix).canonical() ==
                asio::ip::network_v4(address.to_v4(), network.prefix).canonical())
                return true;
        } else if (network.base.is_v6() && address.is_v6()) {
            if (asio::ip::network_v6(network.base.to_v6(), network.prefix).canonical() ==
                asio::ip::network_v6(address.to_v6(), network.prefix).canonical())
                return true;
        }
    }
    return false;
}

}  // namespace server
