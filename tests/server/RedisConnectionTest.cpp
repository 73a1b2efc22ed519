// The server's connection to Redis, against a real redis-server: replies in order and of
// every kind, published messages, and a connection lost with commands still under way.
#include <gtest/gtest.h>

#include <asio.hpp>

#include "server/EventLog.h"
#include "server/cluster/RedisConnection.h"
#include "server/cluster/RedisLink.h"
#include "tests/server/support/RedisProcess.h"
#include "tests/server/support/ServerProcess.h"

namespace {

using server::RedisConnection;
using server::RedisReply;
using namespace server_test;

class RedisConnectionTest : public testing::Test {
protected:
    // Runs the loop until done() holds, for at most a few seconds.
    template <class Done>
    bool RunUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop.restart();
            loop.run_for(10ms);
        }
        return done();
    }

    TempDir dir;
    RedisProcess redis{dir.Path(""), 6390};
    asio::io_context loop;
    std::vector<std::string> losses;
    RedisConnection::Lost lost = [this](const std::string& why) { losses.push_back(why); };
};

TEST_F(RedisConnectionTest, RepliesComeInOrderAndOfEveryKind)
{
    RedisConnection redisLink(loop, "127.0.0.1", redis.Port(), lost);
    std::vector<RedisReply> replies;
    const auto keep = [&](std::optional<RedisReply> reply) { replies.push_back(reply.value_or(RedisReply{})); };
    redisLink.Command({"SET", "k", std::string("a\0b", 3)}, keep);
    redisLink.Command({"GET", "k"}, keep);
    redisLink.Command({"INCR", "n"}, keep);
    redisLink.Command({"GET", "missing"}, keep);
    redisLink.Command({"RPUSH", "list", "x", "y"}, keep);
    redisLink.Command({"LRANGE", "list", "0", "-1"}, keep);
    redisLink.Command({"INCR", "k"}, keep);
    ASSERT_TRUE(RunUntil([&] { return replies.size() == 7; }));
    using Type = RedisReply::Type;
    EXPECT_EQ(replies[0].type, Type::Status);
    EXPECT_EQ(replies[0].text, "OK");
    EXPECT_EQ(replies[1].type, Type::Text);
    EXPECT_EQ(replies[1].text, std::string("a\0b", 3));
    EXPECT_EQ(replies[2].type, Type::Integer);
    EXPECT_EQ(replies[2].integer, 1);
    EXPECT_EQ(replies[3].type, Type::Nil);
    EXPECT_EQ(replies[4].integer, 2);
    ASSERT_EQ(replies[5].elements.size(), 2u);
    EXPECT_EQ(replies[5].elements[1].text, "y");
    EXPECT_EQ(replies[6].type, Type::Error);
    EXPECT_TRUE(losses.empty());
}

TEST_F(RedisConnectionTest, ASubscriberGetsWhatIsPublished)
{
    RedisConnection subscriber(loop, "127.0.0.1", redis.Port(), lost);
    RedisConnection publisher(loop, "127.0.0.1", redis.Port(), lost);
    std::vector<std::string> received;
    subscriber.Subscribe("inbox:node2", [&](const std::string& message) { received.push_back(message); });
    // A message published before the subscription is in place is lost, as Redis promises.
    for (long long listeners = 0; listeners == 0;) {
        std::optional<RedisReply> reply;
        publisher.Command({"PUBLISH", "inbox:node2", "hello"},
                          [&](std::optional<RedisReply> r) { reply = r.value_or(RedisReply{}); });
        ASSERT_TRUE(RunUntil([&] { return reply.has_value(); }));
        listeners = reply->integer;
    }
    publisher.Command({"PUBLISH", "inbox:node2", "second"});
    publisher.Command({"PUBLISH", "inbox:node3", "not ours"});
    ASSERT_TRUE(RunUntil([&] { return !received.empty() && received.back() == "second"; }));
    EXPECT_EQ(std::count(received.begin(), received.end(), "not ours"), 0);
}

TEST_F(RedisConnectionTest, ALostConnectionAnswersWhatWaitsAndSaysSoOnce)
{
    RedisConnection redisLink(loop, "127.0.0.1", redis.Port(), lost);
    bool ready = false;
    redisLink.Command({"PING"}, [&](std::optional<RedisReply> reply) { ready = reply && reply->text == "PONG"; });
    ASSERT_TRUE(RunUntil([&] { return ready; }));

    // A read that blocks is still under way when the server dies.
    bool answered = false;
    std::optional<RedisReply> blocked = RedisReply{};
    redisLink.Command({"BLPOP", "nothing", "0"}, [&](std::optional<RedisReply> reply) {
        answered = true;
        blocked = std::move(reply);
    });
    loop.restart();
    loop.run_for(100ms);
    redis.Kill();
    ASSERT_TRUE(RunUntil([&] { return answered && !losses.empty(); }));
    EXPECT_FALSE(blocked);
    EXPECT_FALSE(redisLink.Open());

    bool refused = false;
    redisLink.Command({"PING"}, [&](std::optional<RedisReply> reply) { refused = !reply; });
    ASSERT_TRUE(RunUntil([&] { return refused; }));
    EXPECT_EQ(losses.size(), 1u);
}

TEST_F(RedisConnectionTest, NobodyListeningIsALoss)
{
    RedisConnection redisLink(loop, "127.0.0.1", 6391, lost);
    bool answered = false;
    redisLink.Command({"PING"}, [&](std::optional<RedisReply> reply) { answered = !reply; });
    ASSERT_TRUE(RunUntil([&] { return answered && losses.size() == 1; }));
    EXPECT_NE(losses[0].find("refused"), std::string::npos) << losses[0];
}

}  // namespace

namespace {

class RedisLinkTest : public RedisConnectionTest {
protected:
    RedisLinkTest()
        : log(logFile.get()),
          link(loop, server::RedisAddress::Parse(redis.Url()), "events", {"inbox:n1"}, log,
               {[this](const server::StreamEntry& entry) { entries.push_back(entry["n"]); },
                [this](const std::string&, const std::string& message) { inbox.push_back(message); },
                [this](bool up) { changes.push_back(up); }})
    {
    }

    // Adds an entry from outside, as another node would.
    void Add(const std::string& n)
    {
        bool added = false;
        auto other = std::make_unique<RedisConnection>(loop, "127.0.0.1", redis.Port(), lost);
        other->Command({"XADD", "events", "*", "n", n}, [&](std::optional<RedisReply> reply) { added = bool(reply); });
        ASSERT_TRUE(RunUntil([&] { return added; }));
    }
    void Publish(const std::string& message)
    {
        // Published again until it reaches a subscriber: one may still be on its way.
        auto other = std::make_unique<RedisConnection>(loop, "127.0.0.1", redis.Port(), lost);
        for (long long listeners = 0; listeners == 0;) {
            std::optional<RedisReply> reply;
            other->Command({"PUBLISH", "inbox:n1", message},
                           [&](std::optional<RedisReply> r) { reply = r.value_or(RedisReply{}); });
            ASSERT_TRUE(RunUntil([&] { return reply.has_value(); }));
            listeners = reply->integer;
        }
    }
    std::string LogText() { return ReadFile(dir.Path("node.log")); }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile{std::fopen(dir.Path("node.log").c_str(), "w"),
                                                            &std::fclose};
    server::EventLog log;
    server::RedisLink link;
    std::vector<std::string> entries;
    std::vector<std::string> inbox;
    std::vector<bool> changes;
};

TEST_F(RedisLinkTest, ReadsTheStreamOnAcrossARestartOfRedis)
{
    Add("before");  // already there when the node starts: not its business
    link.Start("$");
    ASSERT_TRUE(RunUntil([&] { return link.Up(); }));
    Add("1");
    Add("2");
    ASSERT_TRUE(RunUntil([&] { return entries.size() == 2; }));
    Publish("hello");
    ASSERT_TRUE(RunUntil([&] { return inbox == std::vector<std::string>{"hello"}; }));

    redis.Kill();
    ASSERT_TRUE(RunUntil([&] { return !link.Up(); }));
    loop.restart();
    loop.run_for(500ms);  // a few attempts to reconnect fail meanwhile
    redis.Start();
    Add("3");  // before the node is back: it must still read it
    ASSERT_TRUE(RunUntil([&] { return link.Up(); }));
    Add("4");
    ASSERT_TRUE(RunUntil([&] { return entries.size() == 4; }));
    EXPECT_EQ(entries, (std::vector<std::string>{"1", "2", "3", "4"}));
    Publish("again");  // the inbox is subscribed again
    ASSERT_TRUE(RunUntil([&] { return inbox.size() == 2; }));
    EXPECT_EQ(inbox.back(), "again");
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));

    // One line when it goes, one when it is back, however many attempts failed between.
    const std::string text = LogText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_NE(text.find("redis: "), std::string::npos) << text;
    EXPECT_NE(text.find("serving this node's players alone until it is back"), std::string::npos) << text;
    EXPECT_NE(text.find("redis: back after "), std::string::npos) << text;
}

TEST(RedisAddress, TakesHostAndPort)
{
    const auto address = server::RedisAddress::Parse("redis://localhost:6400");
    EXPECT_TRUE(address.host == "127.0.0.1" || address.host == "::1") << address.host;
    EXPECT_EQ(address.port, 6400);
    EXPECT_EQ(server::RedisAddress::Parse("redis://127.0.0.9").port, 6379);
    EXPECT_EQ(server::RedisAddress::Parse("redis://[::1]:7000/0").host, "::1");
    for (const char* bad : {"127.0.0.1:6379", "redis://", "redis://127.0.0.1:", "redis://127.0.0.1:0",
                            "redis://127.0.0.1:6379x", "redis://no-such-host.invalid:6379"})
        EXPECT_THROW(server::RedisAddress::Parse(bad), std::invalid_argument) << bad;
}

}  // namespace
