// The PROXY protocol, version 2: the binary header a TCP load balancer (HAProxy's
// send-proxy-v2) puts before a client's own bytes, naming the client's address. The
// server reads it only from the proxies it trusts, since whoever sends one may name any
// address at all.
#pragma once

#include <asio/ip/tcp.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

namespace server {

class ProxyHeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProxyHeader {
public:
    // The signature, version, command, family and the length of what follows.
    static constexpr std::size_t kFixedSize = 16;
    // What a proxy may add after the addresses (TLVs) is skipped, up to this much.
    static constexpr std::size_t kMaxBodySize = 512;
    using Fixed = std::array<std::uint8_t, kFixedSize>;

    // The size of the body that follows the fixed part; throws when the fixed part is not
    // a version 2 header this server can read.
    static std::size_t BodySize(const Fixed& fixed);
    // The client's address and port, or nothing for a LOCAL header (the proxy speaking for
    // itself, as in a health check) or an address family other than TCP over IPv4 or IPv6.
    static std::optional<asio::ip::tcp::endpoint> Source(const Fixed& fixed, std::span<const std::uint8_t> body);
};

}  // namespace server
