#include "server/ProxyHeader.h"

#include <algorithm>

namespace server {
namespace {

constexpr std::array<std::uint8_t, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                     0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::uint8_t kLocal = 0x20;
constexpr std::uint8_t kProxy = 0x21;
constexpr std::uint8_t kTcpOverIpv4 = 0x11;
constexpr std::uint8_t kTcpOverIpv6 = 0x21;

std::uint16_t Port(std::span<const std::uint8_t> bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

}  // namespace

std::size_t ProxyHeader::BodySize(const Fixed& fixed)
{
    if (!std::equal(kSignature.begin(), kSignature.end(), fixed.begin()))
        throw ProxyHeaderError("no PROXY protocol version 2 header");
    if (fixed[12] != kLocal && fixed[12] != kProxy)
        throw ProxyHeaderError("a PROXY header of an unknown version or command");
    const std::size_t size = static_cast<std::size_t>(fixed[14]) << 8 | fixed[15];
    if (size > kMaxBodySize)
        throw ProxyHeaderError("a PROXY header of " + std::to_string(size) + " bytes");
    const std::size_t needed = fixed[13] == kTcpOverIpv4 ? 12 : fixed[13] == kTcpOverIpv6 ? 36 : 0;
    if (fixed[12] == kProxy && size < needed)
        throw ProxyHeaderError("a PROXY header too short for its addresses");
    return size;
}

std::optional<asio::ip::tcp::endpoint> ProxyHeader::Source(const Fixed& fixed, std::span<const std::uint8_t> body)
{
    if (fixed[12] == kLocal)
        return std::nullopt;
    if (fixed[13] == kTcpOverIpv4) {
        asio::ip::address_v4::bytes_type address;
        std::copy_n(body.begin(), address.size(), address.begin());
        return asio::ip::tcp::endpoint(asio::ip::address_v4(address), Port(body.subspan(8)));
    }
    if (fixed[13] == kTcpOverIpv6) {
        asio::ip::address_v6::bytes_type address;
        std::copy_n(body.begin(), address.size(), address.begin());
        return asio::ip::tcp::endpoint(asio::ip::address_v6(address), Port(body.subspan(32)));
    }
    return std::nullopt;  // UNIX sockets or an unspecified family: nothing to use
}

}  // namespace server
