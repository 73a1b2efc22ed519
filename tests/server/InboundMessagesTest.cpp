#include <gtest/gtest.h>

#include "server/InboundMessages.h"

namespace {

using server::InboundMessages;
using server::InputPace;
using namespace std::chrono_literals;

constexpr InputPace kOneShort{16, true};
constexpr InputPace kAllLong{1024, false};

std::vector<std::string> Words(const InboundMessages::Batch& batch)
{
    std::vector<std::string> words;
    for (const auto& message : batch.messages)
        words.emplace_back(wire::Word(message));
    return words;
}

TEST(InboundMessages, HandsOverABatchOnlyAfterTheOwnerSaysGoOn)
{
    InboundMessages inbound(kOneShort);
    const std::string bytes = wire::Encode(wire::to_server::Hall{}) + wire::Encode(wire::to_server::TopTen{}) +
                              wire::Encode(wire::to_server::Peek{}) + wire::Encode(wire::to_server::Hall{});
    inbound.Append(bytes.data(), bytes.size());

    EXPECT_EQ(Words(inbound.Take()), std::vector<std::string>{"HALL"}) << "one at a time before the login";
    EXPECT_TRUE(inbound.Waiting());
    EXPECT_TRUE(inbound.Take().messages.empty()) << "nothing while the owner holds a batch";
    inbound.Continue(kAllLong);
    EXPECT_EQ(Words(inbound.Take()), (std::vector<std::string>{"TOPTEN", "PEEK", "HALL"}));
    inbound.Continue(kAllLong);
    EXPECT_TRUE(inbound.Take().messages.empty());
    EXPECT_FALSE(inbound.Waiting());
}

TEST(InboundMessages, TheLongestStringFollowsThePace)
{
    InboundMessages inbound(kOneShort);
    const std::string login = wire::Encode(wire::to_server::Login{"a name of twenty bytes", "pw", "1.0.0.4"});
    inbound.Append(login.data(), login.size());
    EXPECT_EQ(inbound.Take().error, "LOGIN login name: a string is longer than this reader accepts");

    InboundMessages later(kOneShort);
    const std::string bytes = wire::Encode(wire::to_server::Hall{}) + login;
    later.Append(bytes.data(), bytes.size());
    EXPECT_EQ(Words(later.Take()), std::vector<std::string>{"HALL"});
    later.Continue(kAllLong);
    EXPECT_EQ(Words(later.Take()), std::vector<std::string>{"LOGIN"});
}

TEST(InboundMessages, AnIncompleteMessageIsTimedOnlyWhileTheClientOwesBytes)
{
    InboundMessages inbound(kAllLong);
    const std::string bytes = wire::Encode(wire::to_server::TopTen{}) + wire::Encode(wire::to_server::Peek{});
    const auto start = InboundMessages::Clock::now();
    inbound.Append(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(Words(inbound.Take(start)), std::vector<std::string>{"TOPTEN"});
    EXPECT_EQ(inbound.IncompleteSince(), std::nullopt) << "the owner holds a batch";
    inbound.Continue(kAllLong);
    EXPECT_TRUE(inbound.Take(start + 1s).messages.empty());
    EXPECT_EQ(inbound.IncompleteSince(), start + 1s);
    inbound.Append(bytes.data() + bytes.size() - 1, 1);
    EXPECT_EQ(Words(inbound.Take(start + 2s)), std::vector<std::string>{"PEEK"});
    EXPECT_EQ(inbound.IncompleteSince(), std::nullopt);
}

}  // namespace
