#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

TEST(Crash, KilledDuringAGameTheStoreKeepsEveryAccountAndFinishedGame)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 20);
    {
        ServerProcess server(dir.Path("log"), FastGame(store, 2));
        WireClient ann, bob;
        ann.Register({"ann", "pw"});
        bob.Register({"bob", "pw"});
        const auto question = ann.Await<wire::to_client::Question>();
        ann.Send(wire::to_server::Score{1000, question.correctAnswer, 0, 1.0, 1.0});
        ann.Await<wire::to_client::EndGame>();
        ann.Await<wire::to_client::Question>();  // the second game is under way
        ann.Send(wire::to_server::Peek{});
        ann.Await<wire::to_client::RecPeek>();
        server.Kill();
    }
    if (store.Kind() == TestStore::Engine::Sqlite) {  // the file a killed writer left
        EXPECT_EQ(store.Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    EXPECT_EQ(store.Query("SELECT name FROM players ORDER BY name"), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(store.Query("SELECT count(*) || ' ' || sum(score) FROM results"), std::vector<std::string>{"2 1000"});

    ServerProcess restarted(dir.Path("log2"), FastGame(store, 2));
    WireClient ann;
    ann.Login("ann", "pw");
    ann.Send(wire::to_server::SendProfile{"ann"});
    const auto profile = ann.Await<wire::to_client::RecProfile>();
    EXPECT_EQ(profile.averageScore, 1000);
    EXPECT_EQ(profile.gamesPlayed, 1);
}

TEST(Crash, AnAccountThatWasServedSurvivesAKillAtAnyMoment)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 20);
    std::mt19937 random(12345);
    int served = 0;
    for (int round = 0; round < 5; ++round) {
        ServerProcess server(dir.Path("log" + std::to_string(round)), {"--store", store.Url()});
        constexpr int kClients = 6;
        std::atomic<bool> registered[kClients] = {};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                try {
                    WireClient client;
                    client.Register({"p" + std::to_string(round) + "_" + std::to_string(i), "pw"});
                    registered[i] = true;
                } catch (const std::runtime_error&) {
                    // killed first
                }
            });
        // From before the first login has arrived to after the last account is in, a round at a time.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(200 * round + std::uniform_int_distribution<int>(0, 100)(random)));
        server.Kill();
        for (std::thread& client : clients)
            client.join();

        if (store.Kind() == TestStore::Engine::Sqlite) {
            ASSERT_EQ(store.Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << "round " << round;
        }
        for (int i = 0; i < kClients; ++i)
            if (registered[i]) {
                ++served;
                const std::string name = "p" + std::to_string(round) + "_" + std::to_string(i);
                EXPECT_EQ(store.Count("SELECT count(*) FROM players WHERE name = '" + name + "'"), 1) << name;
            }
    }
    EXPECT_GT(served, 0) << "no registration finished before a kill, so nothing was checked";
}

}  // namespace
