// The server's connection to Redis, against a real redis-server: replies in order and of
// every kind, published messages, and a connection lost with commands still under way.
#include <gtest/gtest.h>

#include <asio.hpp>

#include "server/cluster/RedisConnection.h"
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
    long long listeners = 0;
    ASSERT_TRUE(RunUntil([&] {
        publisher.Command({"PUBLISH", "inbox:node2", "hello"},
                          [&](std::optional<RedisReply> reply) { listeners = reply ? reply->integer : 0; });
        return listeners == 1;
    }));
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
