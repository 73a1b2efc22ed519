// The PROXY protocol v2 header, byte by byte, and the list of proxies the server trusts.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ProxyHeader.h"
#include "server/TrustedProxies.h"

namespace {

using server::ProxyHeader;

// The signature, then version 2 with the command, the family, and the body's length.
std::vector<std::uint8_t> Header(std::uint8_t command, std::uint8_t family, const std::vector<std::uint8_t>& body,
                                 std::size_t announced)
{
    static const char kSignature[] = "\r\n\r\n\0\r\nQUIT\n";
    std::vector<std::uint8_t> bytes(kSignature, kSignature + 12);
    bytes.reserve(16 + body.size());
    for (const std::uint8_t byte :
         {command, family, static_cast<std::uint8_t>(announced >> 8), static_cast<std::uint8_t>(announced & 0xFF)})
        bytes.push_back(byte);
    for (const std::uint8_t byte : body)
        bytes.push_back(byte);
    return bytes;
}

struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* source;  // "" for none, nullptr for a refused header
};

class ProxyHeaderRows : public testing::TestWithParam<Row> {};

TEST_P(ProxyHeaderRows, NameTheClientOrAreRefused)
{
    const Row& row = GetParam();
    ProxyHeader::Fixed fixed;
    std::copy_n(row.bytes.begin(), fixed.size(), fixed.begin());
    if (!row.source) {
        EXPECT_THROW(ProxyHeader::BodySize(fixed), server::ProxyHeaderError);
        return;
    }
    const std::size_t size = ProxyHeader::BodySize(fixed);
    ASSERT_EQ(size, row.bytes.size() - fixed.size());
    const auto source = ProxyHeader::Source(fixed, std::span(row.bytes).subspan(fixed.size()));
    if (!*row.source) {
        EXPECT_FALSE(source);
        return;
    }
    ASSERT_TRUE(source);
    std::ostringstream text;
    text << *source;
    EXPECT_EQ(text.str(), row.source);
}

// IPv4: 203.0.113.9:4242 to 192.0.2.1:2; IPv6: 2001:db8::7:443 to 2001:db8::1:2.
const std::vector<std::uint8_t> kIpv4 = {203, 0, 113, 9, 192, 0, 2, 1, 0x10, 0x92, 0x00, 0x02};
const std::vector<std::uint8_t> kIpv6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    7,    0x20, 0x01,
                                         0x0d, 0xb8, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x01, 0xBB, 0x00, 0x02};
std::vector<std::uint8_t> WithTlv(std::vector<std::uint8_t> body)
{
    body.insert(body.end(), {0x04, 0x00, 0x01, 0x00});  // a NOOP TLV of one byte, and one byte more
    return body;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ProxyHeaderRows,
    testing::Values(
        Row{"ipv4", Header(0x21, 0x11, kIpv4, 12), "203.0.113.9:4242"},
        Row{"ipv6", Header(0x21, 0x21, kIpv6, 36), "[2001:db8::7]:443"},
        Row{"tlvs_after_the_addresses", Header(0x21, 0x11, WithTlv(kIpv4), 16), "203.0.113.9:4242"},
        Row{"local_health_check", Header(0x20, 0x00, {}, 0), ""},
        Row{"unix_socket_family", Header(0x21, 0x31, std::vector<std::uint8_t>(216), 216), ""},
        Row{"version_1_text",
            {'P', 'R', 'O', 'X', 'Y', ' ', 'T', 'C', 'P', '4', ' ', '1', '.', '2', '.', '3'},
            nullptr},
        Row{"game_message", {5, 'L', 'O', 'G', 'I', 'N', 3, 'a', 'n', 'n', 2, 'p', 'w', 7, '1', '.'}, nullptr},
        Row{"version_1_in_binary", Header(0x11, 0x11, kIpv4, 12), nullptr},
        Row{"unknown_command", Header(0x22, 0x11, kIpv4, 12), nullptr},
        Row{"too_short_for_ipv4", Header(0x21, 0x11, {1, 2, 3, 4, 5, 6, 7, 8}, 8), nullptr},
        Row{"too_short_for_ipv6", Header(0x21, 0x21, kIpv4, 12), nullptr},
        Row{"absurd_length", Header(0x21, 0x11, {}, 65535), nullptr}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(TrustedProxies, TrustAddressesAndNetworksTheyList)
{
    const server::TrustedProxies proxies("127.0.0.2,10.0.0.0/8,fd00::/8");
    const auto trusts = [&](const char* address) { return proxies.Trusts(asio::ip::make_address(address)); };
    EXPECT_TRUE(trusts("127.0.0.2"));
    EXPECT_TRUE(trusts("::ffff:127.0.0.2"));  // as an IPv6 socket sees an IPv4 client
    EXPECT_TRUE(trusts("10.200.3.4"));
    EXPECT_TRUE(trusts("fd12::1"));
    EXPECT_FALSE(trusts("127.0.0.1"));
    EXPECT_FALSE(trusts("11.0.0.1"));
    EXPECT_FALSE(trusts("fe80::1"));
    EXPECT_FALSE(server::TrustedProxies().Trusts(asio::ip::make_address("127.0.0.2")));
}

TEST(TrustedProxies, RefuseWhatIsNotAnAddressOrNetwork)
{
    for (const char* list : {"", "proxy.example", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/8x", "1.2.3.4,", "::1/129"})
        EXPECT_THROW(server::TrustedProxies{list}, std::invalid_argument) << list;
}

}  // namespace
