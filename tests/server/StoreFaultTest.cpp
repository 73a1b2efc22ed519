// A PostgreSQL store that goes away while the server plays. Each test runs a PostgreSQL of its
// own, which it stops and starts again as an operator's restart of the database would.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/PostgresProcess.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestStore.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

constexpr std::uint16_t kStatusPort = 8080;

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class StoreFault : public testing::Test {
protected:
    void SetUp() override { PrepareStore(store, 20); }

    // Answers the question right at once, for 1000 points.
    static void AnswerRight(WireClient& player, const wire::to_client::Question& question)
    {
        player.Send(wire::to_server::Score{1000, question.correctAnswer, 0, 1.0, 1.0});
        player.Sync();
    }

    TempDir dir;
    PostgresProcess postgres;
    const TestStore store{postgres};
};

TEST_F(StoreFault, TheGameGoesOnThroughARestartOfTheDatabaseAndItsResultsArrive)
{
    ServerProcess server(dir.Path("log"), FastGame(store, 3));
    WireClient ann;
    ann.Register({"ann", "pw"});
    AnswerRight(ann, ann.Await<wire::to_client::Question>());
    postgres.Stop();
    postgres.Start();

    EXPECT_EQ(ann.Await<wire::to_client::Question>().questionNumber, 2);
    ann.Send(wire::to_server::Hall{});  // read on a connection that the restart ended
    EXPECT_TRUE(ann.Await<wire::to_client::Hall>().today.empty());
    EXPECT_EQ(ann.Await<wire::to_client::Question>().questionNumber, 3);
    const auto end = ann.Await<wire::to_client::EndGame>();
    EXPECT_EQ(end.winner, "ann");
    EXPECT_EQ(end.winnerScore, 1000);
    EXPECT_TRUE(server.WaitForLog("game 1 finished with 1 players, stored as #1; winner \"ann\" with 1000"))
        << server.Log();
    EXPECT_EQ(store.Query("SELECT score FROM results"), std::vector<std::string>{"1000"});
    EXPECT_EQ(server.Log().find("does not answer"), std::string::npos) << "a lost connection is made again at once";
}

TEST_F(StoreFault, TheResultsOfAGameThatEndsWhileTheDatabaseIsDownAreWrittenWhenItIsBack)
{
    ServerProcess server(dir.Path("log"), FastGame(store, 1));
    WireClient ann;
    ann.Register({"ann", "pw"});
    AnswerRight(ann, ann.Await<wire::to_client::Question>());
    postgres.Stop();

    EXPECT_EQ(ann.Await<wire::to_client::EndGame>().winnerScore, 1000) << "the winner is named all the same";
    EXPECT_TRUE(
        server.WaitForLog("game 1 finished with 1 players, winner \"ann\" with 1000; its results wait for the "
                          "store"))
        << server.Log();
    postgres.Start();
    EXPECT_TRUE(server.WaitForLog("game 1 stored as #1", 30s)) << server.Log();
    EXPECT_EQ(store.Query("SELECT score FROM results"), std::vector<std::string>{"1000"});
    EXPECT_EQ(ann.Await<wire::to_client::Question>(30s).questionNumber, 1) << "the next game starts";

    const std::string log = server.Log();
    EXPECT_EQ(Count(log, "error: the store does not answer"), 1) << log;
    EXPECT_EQ(Count(log, "the store answers again after"), 1) << log;
    EXPECT_EQ(Count(log, "1 writes that waited for the store are written"), 1) << log;
}

TEST_F(StoreFault, ALoginWhileTheDatabaseIsDownIsRefusedAtOnceWithANoteTheClientShows)
{
    ServerProcess server(dir.Path("log"), {"--store", store.Url(), "--status-port", std::to_string(kStatusPort)});
    httplib::Client status("127.0.0.1", kStatusPort);
    const auto health = [&] {
        const auto response = status.Get("/health");
        return response ? response->status : 0;
    };
    const auto healthBecomes = [&](int wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (health() != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        return health() == wanted;
    };
    {
        WireClient ann;
        ann.Register({"ann", "pw"});
    }
    EXPECT_EQ(health(), 200);
    postgres.Stop();

    for (const char* name : {"ann", "newcomer"}) {
        WireClient player;
        player.Send(wire::to_server::Login{name, "pw", std::string(wire::kClientVersion)});
        // Its text goes into the client's message log, and the list that follows opens the
        // messaging window, which shows the log.
        EXPECT_EQ(player.Await<wire::to_client::RecMess>(5s).text,
                  "The game's database does not answer just now, so the server cannot log you in. Please try again "
                  "in a few minutes.");
        EXPECT_TRUE(player.Await<wire::to_client::PlayMess>(5s).players.empty());
        EXPECT_TRUE(player.ClosedWithin(5s)) << name;
    }
    EXPECT_TRUE(healthBecomes(503));
    EXPECT_NE(status.Get("/health")->body.find("store: "), std::string::npos);

    postgres.Start();
    EXPECT_TRUE(healthBecomes(200));
    // The server tries the store again after a pause of a few seconds at the most.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (bool in = false; !in;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << server.Log();
        try {
            WireClient ann;
            ann.Login("ann", "pw");
            in = true;
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(200ms);
        }
    }
    const std::string log = server.Log();
    EXPECT_EQ(Count(log, "error: the store does not answer"), 1) << log;
    const std::size_t down = log.find("error: the store does not answer");
    EXPECT_NE(log.substr(down, log.find('\n', down) - down).find("); until it does, logins are refused"),
              std::string::npos)
        << "one line, with the database's own words in it:\n"
        << log;
    EXPECT_NE(log.find("logins were refused meanwhile"), std::string::npos) << log;
}

}  // namespace
