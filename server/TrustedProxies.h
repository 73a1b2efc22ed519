// The addresses and networks from which the server accepts a PROXY protocol header, as the
// operator lists them: "127.0.0.1,10.0.0.0/8,fd00::/8".
#pragma once

#include <asio/ip/address.hpp>

#include <string>
#include <vector>

namespace server {

class TrustedProxies {
public:
    TrustedProxies() = default;
    // Throws std::invalid_argument, naming the entry that is not an address or network.
    explicit TrustedProxies(const std::string& list);

    bool Empty() const { return networks_.empty(); }
    // An IPv4 client seen through an IPv6 socket (::ffff:a.b.c.d) as its IPv4 address.
    static asio::ip::address Unmapped(asio::ip::address address);
    // An IPv4 client seen through an IPv6 socket (::ffff:a.b.c.d) counts as its IPv4 address.
    bool Trusts(asio::ip::address address) const;

private:
    struct Network {
        asio::ip::address base;
        unsigned prefix;
    };
    std::vector<Network> networks_;
};

}  // namespace server
