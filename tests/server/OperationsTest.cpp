// What an operator runs the server with: a load balancer in front that names each player's
// real address in a PROXY header, and the status port that the balancer and Prometheus read.
#include <gtest/gtest.h>

#include <httplib.h>

#include <regex>
#include <thread>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/HaproxyProcess.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

constexpr std::uint16_t kStatusPort = 8080;

// A PROXY v2 header for a TCP client at 203.0.113.9:4242.
std::string ProxyHeaderFor203_0_113_9()
{
    const unsigned char bytes[] = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, 0x21, 0x11,
                                   0x00, 0x0C, 203,  0,    113,  9,    127,  0,    0,    1,    0x10, 0x92, 0x00, 0x02};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One figure of /metrics, as its text.
std::string Figure(const std::string& metrics, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(metrics, match, std::regex("\n" + name + " ([^\n]*)\n")))
        return "missing";
    return match[1];
}

std::string Get(const std::string& path, int* status = nullptr)
{
    httplib::Client client("127.0.0.1", kStatusPort);
    const auto response = client.Get(path.c_str());
    if (!response)
        return "no answer";
    if (status)
        *status = response->status;
    return response->body;
}

class Operations : public testing::Test {
protected:
    void SetUp() override { PrepareStore(store, 20); }

    TempDir dir;
    const TestStore store{dir};
};

TEST_F(Operations, ATrustedProxyNamesThePlayerOthersAreThemselves)
{
    ServerProcess server(dir.Path("log"), {"--store", store.Url(), "--proxy-protocol", "127.0.0.2"});

    WireClient proxied(2, 0, "127.0.0.2");
    proxied.SendBytes(ProxyHeaderFor203_0_113_9());
    proxied.Register({"ann", "pw"});
    EXPECT_TRUE(server.WaitForLog("registration \"ann\" from 203.0.113.9:4242: account created and logged in"));

    WireClient direct(2, 0, "127.0.0.3");  // not a proxy: its own address counts, whatever it sends
    direct.Login("ann", "pw");
    EXPECT_TRUE(server.WaitForLog("login \"ann\" from 127.0.0.3:"));

    WireClient headless(2, 0, "127.0.0.2");  // a trusted proxy must name the player first
    headless.Send(wire::to_server::Login{"ann", "pw", "1.0.0.4"});
    EXPECT_TRUE(headless.ClosedWithin(5s));
    EXPECT_TRUE(
        server.WaitForLog("error: refused a connection from the proxy 127.0.0.2: no PROXY protocol version 2 header"));
    EXPECT_EQ(server.Log().find("login \"ann\" from 127.0.0.2"), std::string::npos) << server.Log();
}

TEST_F(Operations, PlayersReachTheNodeThroughHaproxyWithTheirOwnAddress)
{
    ServerProcess server(dir.Path("log"), {"--store", store.Url(), "--port", "2002", "--proxy-protocol", "127.0.0.1",
                                           "--status-port", std::to_string(kStatusPort)});
    HaproxyProcess haproxy(dir.Path(""), "127.0.0.1", 2, {{"127.0.0.1:2002", kStatusPort}});

    // HAProxy sends players on once its health check has found the node ready.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    for (;;) {
        try {
            WireClient player(2, 0, "127.0.0.5");
            player.Register({"bea", "pw"});
            break;
        } catch (const std::runtime_error& error) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << error.what() << "\n" << haproxy.Log();
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_TRUE(server.WaitForLog("registration \"bea\" from 127.0.0.5:"));
    EXPECT_EQ(server.Log().find("error:"), std::string::npos) << server.Log();
}

TEST_F(Operations, TheStatusPortAnswersChecksAndCountsWhatHappens)
{
    ServerProcess server(dir.Path("log"), [&] {
        auto options = FastGame(store, 3);
        options.insert(options.end(), {"--status-port", std::to_string(kStatusPort)});
        return options;
    }());
    int status = 0;
    EXPECT_EQ(Get("/health", &status), "ready\n");
    EXPECT_EQ(status, 200);

    WireClient player;
    player.Register({"cy", "pw"});
    {
        WireClient wrong;
        wrong.Send(wire::to_server::Login{"cy", "not it", "1.0.0.4"});
        EXPECT_TRUE(wrong.ClosedWithin(10s));
    }
    player.Await<wire::to_client::Question>();
    // The I/O thread notes the fan-out once it has handed the question over, which may be
    // just after the player has it.
    std::string metrics = Get("/metrics");
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         Figure(metrics, "vantix_fanout_seconds") == "0" && std::chrono::steady_clock::now() < deadline;)
        metrics = Get("/metrics");
    EXPECT_EQ(Figure(metrics, "vantix_players_online"), "1") << metrics;
    EXPECT_EQ(Figure(metrics, "vantix_logins_total"), "1") << metrics;
    EXPECT_EQ(Figure(metrics, "vantix_login_failures_total"), "1") << metrics;
    EXPECT_EQ(Figure(metrics, "vantix_questions_sent_total"), "1") << metrics;
    EXPECT_GT(std::stod(Figure(metrics, "vantix_fanout_seconds")), 0.0) << metrics;
    EXPECT_GT(std::stod(Figure(metrics, "vantix_store_round_trip_seconds")), 0.0) << metrics;
    EXPECT_NE(metrics.find("vantix_role{role=\"single\"} 1"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("# TYPE vantix_logins_total counter"), std::string::npos) << metrics;
}

}  // namespace
