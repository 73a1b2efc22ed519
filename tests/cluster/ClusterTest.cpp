// One game across three nodes, for real: redis-server, PostgreSQL, HAProxy in front, three
// vantix-server nodes on the one store, players through the balancer. They all see one game; messages,
// the player list and peeks cross nodes; the game survives the death of the clock's node, of
// another node (whose players come back with their scores) and a restart of Redis.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "tests/bot/BotProcess.h"
#include "tests/server/support/Fixtures.h"
#include "tests/server/support/HaproxyProcess.h"
#include "tests/server/support/HonestPlayer.h"
#include "tests/server/support/PostgresProcess.h"
#include "tests/server/support/RedisProcess.h"
#include "tests/server/support/ServerProcess.h"

namespace {

using namespace server_test;

// The tests rely on exactly three nodes: the node set size check, the n0/n1/n2 regex on the
// operator page and the node choices in the failure tests.
constexpr int kNodes = 3;
// Passed to every node as --questions-per-game, and it bounds the question loops of the tests that
// play a whole game.
constexpr int kQuestions = 5;
// A string because it goes straight onto the command lines of the nodes and of the bot process.
constexpr const char* kQuestionSeconds = "4";

std::string NodeAddress(int node) { return "127.0.0.1" + std::to_string(node + 1); }

class Cluster : public testing::Test {
protected:
    // The store is prepared before any node starts, and the balancer starts last, in front of all
    // three nodes. Each backend is a node's game address with port 2, plus 8080, the --status-port
    // every node is given.
    void SetUp() override
    {
        PrepareStore(store, 60);
        for (int i = 0; i < kNodes; ++i)
            StartNode(i);
        std::vector<HaproxyNode> backends;
        for (int i = 0; i < kNodes; ++i)
            backends.push_back({NodeAddress(i) + ":2", 8080});
        haproxy = std::make_unique<HaproxyProcess>(dir.Path(""), "127.0.0.1", 2, backends);
    }

    // All nodes share the store, the Redis URL and the short game timings; each has its own
    // address, node name (n0, n1, n2) and log file. Assigning nodes[i] replaces any process
    // already held at that index.
    void StartNode(int i)
    {
        const std::vector<std::string> options = {"--store",
                                                  store.Url(),
                                                  "--address",
                                                  NodeAddress(i),
                                                  "--cluster",
                                                  redis.Url(),
                                                  "--node",
                                                  "n" + std::to_string(i),
                                                  "--status-port",
                                                  "8080",
                                                  "--status-address",
                                                  NodeAddress(i),
                                                  "--proxy-protocol",
                                                  "127.0.0.1",
                                                  "--question-seconds",
                                                  kQuestionSeconds,
                                                  "--settle-seconds",
                                                  "1",
                                                  "--game-pause-seconds",
                                                  "3",
                                                  "--first-game-pause-seconds",
                                                  "2",
                                                  "--questions-per-game",
                                                  std::to_string(kQuestions)};
        nodes[i] = std::make_unique<ServerProcess>(dir.Path("node" + std::to_string(i) + ".log"), options);
    }

    // Players through the balancer, once it finds the nodes ready.
    std::vector<std::unique_ptr<HonestPlayer>> Players(int count)
    {
        // Construction throws while the balancer has no ready node, so each player is retried
        // every 100 ms. After 20 s the next runtime_error propagates. Players are named p0, p1, …
        // by position.
        std::vector<std::unique_ptr<HonestPlayer>> players;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (static_cast<int>(players.size()) < count) {
            try {
                players.push_back(std::make_unique<HonestPlayer>("p" + std::to_string(players.size())));
            } catch (const std::runtime_error& error) {
                if (std::chrono::steady_clock::now() > deadline)
                    throw;
                std::this_thread::sleep_for(100ms);
            }
        }
        return players;
    }

    // The node that served the player's latest login.
    int NodeOf(const std::string& name) const
    {
        // A node that was reset counts as an empty log, so a player seen only on a dead node gives
        // -1.
        int found = -1;
        std::string latest;
        for (int i = 0; i < kNodes; ++i) {
            std::smatch match;
            const std::string log = nodes[i] ? nodes[i]->Log() : "";
            // The name is placed into the pattern as it is. The first two space-separated tokens
            // before "login" or "registration" are compared as text, so "latest" means the
            // greatest string, which follows time order only while the log's stamps sort as text.
            const std::regex login("(\\S+ \\S+) (login|registration) \"" + name + "\" from [^\n]*(accepted|logged in)");
            for (auto it = std::sregex_iterator(log.begin(), log.end(), login); it != std::sregex_iterator(); ++it)
                if ((*it)[1].str() > latest) {
                    latest = (*it)[1].str();
                    found = i;
                }
        }
        return found;
    }

    // The node that holds the clock now: the latest to have taken it.
    int ClockNode() const
    {
        // Takes the same approach as NodeOf, applied to the clock takeover line; -1 when no live
        // node's log has it.
        int found = -1;
        std::string latest;
        for (int i = 0; i < kNodes; ++i) {
            const std::string log = nodes[i] ? nodes[i]->Log() : "";
            const std::regex taken("(\\S+ \\S+) cluster: this node holds the game's clock now");
            for (auto it = std::sregex_iterator(log.begin(), log.end(), taken); it != std::sregex_iterator(); ++it)
                if ((*it)[1].str() > latest) {
                    latest = (*it)[1].str();
                    found = i;
                }
        }
        return found;
    }

    // Count returns the single value of the query, here the player's stored score; the name is
    // pasted into the SQL.
    std::int64_t StoredScore(const std::string& name)
    {
        return store.Count("SELECT r.score FROM results r JOIN players p ON p.id = r.player_id WHERE p.name = '" +
                           name + "'");
    }

    // Member order matters: redis takes its path from `dir`, and `store` is built on `postgres`.
    // Destruction runs in reverse, so the balancer and nodes stop before Redis, the store and the
    // directory go away.
    TempDir dir;
    PostgresProcess postgres;
    TestStore store{postgres};
    RedisProcess redis{dir.Path(""), 6379};
    std::unique_ptr<ServerProcess> nodes[kNodes];
    std::unique_ptr<HaproxyProcess> haproxy;
};

// Sends the request and waits on the same client for the reply, so no other reply may be pending
// on it.
std::vector<wire::TopTenRow> TopTen(WireClient& client)
{
    client.Send(wire::to_server::TopTen{});
    return client.Await<wire::to_client::TopTen>().rows;
}

// What a node's operator page shows of the whole game: the question (without its time left),
// the top ten, and the players online on each node.
struct PageView {
    std::string question;
    std::string topTen;
    std::string nodes;
};
// A failed request leaves `live` empty. `between` returns the text from `from` up to just before
// `to`, or "missing in " plus the whole body, so a comparison then fails and shows the page. For
// example, `"question":{…},"open":…` yields `"question":{…}`. The nodes part runs from "nodes": to
// the end, or is empty if absent.
PageView ViewOf(int node)
{
    httplib::Client client(NodeAddress(node), 8080);
    const auto response = client.Get("/api/live");
    const std::string live = response ? response->body : "";
    const auto between = [&](const std::string& from, const std::string& to) {
        const std::size_t begin = live.find(from);
        const std::size_t end = live.find(to, begin);
        return begin == std::string::npos || end == std::string::npos ? "missing in " + live
                                                                      : live.substr(begin, end - begin);
    };
    return {between("\"question\":", ",\"open\""), between("\"topTen\":", ",\"lastWinner\""),
            live.substr(std::min(live.find("\"nodes\":"), live.size()))};
}

TEST_F(Cluster, ThreeNodesPlayOneGame)
{
    auto players = Players(6);
    std::set<int> used;
    for (const auto& player : players)
        used.insert(NodeOf(player->name));
    // With six players, the balancer must have placed at least one on each of the three nodes.
    ASSERT_EQ(used.size(), 3u) << "the balancer spreads the players over every node";
    // Computer opponents too, who always choose a wrong answer.
    bot_test::BotProcess bots(dir.Path("bots.log"),
                              {"--name", "Bot", "--password", "pw", "--count", "3", "--host", "127.0.0.1",
                               "--question-seconds", kQuestionSeconds, "--accuracy", "0", "--seed", "1"});

    // The player list and a message cross nodes.
    HonestPlayer& p0 = *players[0];
    // Ends as the last player on a node other than p0's; the three-node assertion above ensures
    // one exists.
    HonestPlayer* far = nullptr;
    for (const auto& player : players)
        if (NodeOf(player->name) != NodeOf(p0.name))
            far = player.get();
    // The list of the other nodes' players is a second old at most.
    const std::vector<std::string> others = {"p1", "p2", "p3", "p4", "p5"};
    // Polls until p1 to p5 are all listed or 5 s pass. std::includes needs a sorted list, which
    // the check after the loop also asserts.
    std::vector<std::string> list;
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         !std::includes(list.begin(), list.end(), others.begin(), others.end()) &&
         std::chrono::steady_clock::now() < deadline;) {
        p0.client().Send(wire::to_server::PlayerList{});
        list = p0.client().Await<wire::to_client::PlayMess>().players;
    }
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_TRUE(std::includes(list.begin(), list.end(), others.begin(), others.end()));
    EXPECT_EQ(std::find(list.begin(), list.end(), "p0"), list.end());
    p0.client().Send(wire::to_server::SendMess{far->name, "hello from another node"});
    EXPECT_EQ(far->client().Await<wire::to_client::RecMess>().text, "p0: hello from another node");

    for (int number = 1; number <= kQuestions; ++number) {
        std::vector<wire::to_client::Question> seen;
        for (const auto& player : players) {
            // Each player gets up to 20 s. All six copies must be equal and carry the loop's
            // number, so a node that is ahead or behind fails the test.
            seen.push_back(player->client().Await<wire::to_client::Question>(20s));
            player->OnQuestion(seen.back());
        }
        for (const auto& question : seen)
            EXPECT_EQ(question, seen.front()) << "question " << number;
        EXPECT_EQ(seen.front().questionNumber, number);
        // Every node shows the one table of the whole game, as each client keeps its score.
        std::vector<std::vector<wire::TopTenRow>> tables;
        for (const auto& player : players)
            tables.push_back(TopTen(player->client()));
        for (const auto& table : tables)
            EXPECT_EQ(table, tables.front()) << "before question " << number;
        if (number == 2) {
            // Any node's operator page shows the same game, and the players of every node.
            const PageView first = ViewOf(0);
            EXPECT_NE(first.question.find("\"text\":\"" + seen.front().question + "\""), std::string::npos)
                << first.question;
            EXPECT_NE(first.topTen.find("{\"name\":\"" + tables.front().front().player + "\""), std::string::npos)
                << first.topTen;
            for (int node = 1; node < kNodes; ++node) {
                const PageView view = ViewOf(node);
                EXPECT_EQ(view.question, first.question) << "node " << node;
                EXPECT_EQ(view.topTen, first.topTen) << "node " << node;
            }
            // The nodes must appear in the order n0, n1, n2, each with a one-digit count, and 9
            // players online in total. Node 2's page is polled for up to 3 s while the counts
            // spread.
            const std::regex perNode(R"(\[\{"node":"n0","players":\d\},\{"node":"n1","players":\d\},)"
                                     R"(\{"node":"n2","players":\d\}\],"playersOnline":9)");
            std::string nodes;
            for (const auto deadline = std::chrono::steady_clock::now() + 3s;
                 !std::regex_search(nodes = ViewOf(2).nodes, perNode) && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(100ms);
            EXPECT_TRUE(std::regex_search(nodes, perNode)) << "six players and three bots: " << nodes;
        }
        // Only rows of the human players are checked against the score their client shows; the
        // bots' rows are not.
        for (const wire::TopTenRow& row : tables.front())
            for (const auto& player : players) {
                if (row.player == player->name) {
                    EXPECT_EQ(row.score, player->Shown()) << row.player << " before question " << number;
                }
            }

        for (std::size_t i = 0; i < players.size(); ++i) {
            // Every player but p5 chooses right, at 2.0 s for p0 up to 7.0 s for p5. Sync after
            // each choice so that the server has taken it in before the next step.
            players[i]->Choose(i != 5, 2.0 + static_cast<double>(i));
            players[i]->client().Sync();
        }
        if (number == 3) {
            // The others' answers reach each node a few times a second.
            std::this_thread::sleep_for(1500ms);
            const auto peek = p0.Peek();
            EXPECT_EQ(peek.sameAnswer, 5) << "five of the six chose the right answer, on three nodes";
            EXPECT_EQ(peek.players, 9) << "six players and three computer opponents were sent the question";
        }
    }
    // All six clients must report the same winner and score, whatever node they are on.
    std::set<std::string> winners;
    for (const auto& player : players) {
        const auto end = player->client().Await<wire::to_client::EndGame>(20s);
        winners.insert(end.winner + " " + std::to_string(end.winnerScore));
        player->Settle();
    }
    EXPECT_EQ(winners.size(), 1u);
    // Three nodes store the game once; each human's stored score equals what their client showed,
    // and all three bots have a result row.
    EXPECT_EQ(store.Count("SELECT count(*) FROM games"), 1);
    for (const auto& player : players)
        EXPECT_EQ(StoredScore(player->name), player->Shown()) << player->name;
    EXPECT_EQ(store.Count("SELECT count(*) FROM results r JOIN players p ON p.id = r.player_id "
                          "WHERE p.name LIKE 'Bot%'"),
              3);
}

TEST_F(Cluster, ASecondLoginOnAnotherNodeClosesTheFirst)
{
    auto players = Players(1);
    const int first = NodeOf("p0");
    // The balancer sends the next connection to a node with fewer, so another one.
    WireClient again;
    again.Login("p0", "pw-p0");
    const int second = NodeOf("p0");
    ASSERT_NE(second, first);
    EXPECT_TRUE(players[0]->client().ClosedWithin(5s)) << "one session per name across the cluster";
    EXPECT_TRUE(nodes[first]->WaitForLog("\"p0\" from ")) << nodes[first]->Log();
    EXPECT_TRUE(nodes[first]->WaitForLog("the player logged in on another node; this connection was closed"))
        << nodes[first]->Log();
}

TEST_F(Cluster, TheGameGoesOnWhenTheClocksNodeDies)
{
    auto players = Players(6);
    for (const auto& player : players)
        player->OnQuestion(player->client().Await<wire::to_client::Question>(20s));
    // The clock node dies only after question 1 has reached every player. Resetting it makes
    // NodeOf and ClockNode read its log as empty, so its players then show -1.
    const int clock = ClockNode();
    ASSERT_GE(clock, 0);
    nodes[clock]->Kill();
    const auto killed = std::chrono::steady_clock::now();
    nodes[clock].reset();

    // Its players log in again through the balancer, which sends them to a live node.
    for (const auto& player : players)
        if (NodeOf(player->name) == clock || NodeOf(player->name) < 0)
            player->Reconnect();
    // Records when the first player gets a question after the kill; it must be question 2 or
    // later, and arrive within 10 s of the kill.
    std::chrono::steady_clock::time_point next{};
    for (const auto& player : players) {
        const auto question = player->client().Await<wire::to_client::Question>(20s);
        EXPECT_GE(question.questionNumber, 2);
        if (next == std::chrono::steady_clock::time_point{})
            next = std::chrono::steady_clock::now();
    }
    EXPECT_LT(next - killed, 10s) << "another node takes the clock within seconds";
    for (const auto& player : players)
        player->client().Await<wire::to_client::EndGame>(60s);
    // Six results because only the human players play here; no bots are started.
    EXPECT_EQ(store.Count("SELECT count(*) FROM games"), 1) << "stored once";
    EXPECT_EQ(store.Count("SELECT count(*) FROM results"), 6);
    // Afterwards the clock must be held by a live node other than the one killed.
    EXPECT_GE(ClockNode(), 0);
    EXPECT_NE(ClockNode(), clock);
}

TEST_F(Cluster, PlayersOfADeadNodeComeBackWithTheirScores)
{
    auto players = Players(6);
    // The victim is the node of the last player found who is not on the clock's node; every player
    // on it is moved.
    int victim = -1;
    std::vector<HonestPlayer*> moved;
    for (int number = 1; number <= kQuestions; ++number) {
        for (const auto& player : players)
            player->OnQuestion(player->client().Await<wire::to_client::Question>(20s));
        if (number == 3) {
            // The third question is out, so the second is settled everywhere: a node other than
            // the clock's dies with its players, who log in again through the balancer.
            const int clock = ClockNode();
            for (const auto& player : players)
                if (NodeOf(player->name) != clock)
                    victim = NodeOf(player->name);
            ASSERT_GE(victim, 0);
            for (const auto& player : players)
                if (NodeOf(player->name) == victim)
                    moved.push_back(player.get());
            nodes[victim]->Kill();
            nodes[victim].reset();
            for (HonestPlayer* player : moved) {
                // Settle books the second question before the kill. The score is then saved across
                // Reconnect and put back after it.
                player->Settle();  // the second question, which counted before the node died
                const int kept = player->score;
                player->Reconnect();
                player->score = kept;  // as the test sees it: the server keeps it, the client restarts
            }
        }
        for (std::size_t i = 0; i < players.size(); ++i) {
            // At question 3 the moved players do not answer; everyone else answers right at 2 + i
            // seconds.
            if (number == 3 && std::count(moved.begin(), moved.end(), players[i].get()))
                continue;  // that question went with their node
            players[i]->Choose(true, 2.0 + static_cast<double>(i));
            players[i]->client().Sync();
        }
    }
    for (const auto& player : players) {
        player->client().Await<wire::to_client::EndGame>(30s);
        player->Settle();
    }
    EXPECT_EQ(store.Count("SELECT count(*) FROM games"), 1);
    for (const auto& player : players)
        EXPECT_EQ(StoredScore(player->name), player->score) << player->name << ", node " << victim << " died";
}

TEST_F(Cluster, TheGameGoesOnWhenRedisRestarts)
{
    auto players = Players(3);
    for (const auto& player : players)
        player->OnQuestion(player->client().Await<wire::to_client::Question>(20s));
    // Redis dies after question 1 has reached everyone and stays down for one second before it
    // restarts.
    redis.Kill();
    std::this_thread::sleep_for(1s);  // a real outage: every node notices it
    redis.Start();
    // Every later question must still reach all three players, within 30 s each.
    for (int number = 2; number <= kQuestions; ++number)
        for (const auto& player : players)
            player->OnQuestion(player->client().Await<wire::to_client::Question>(30s));
    for (const auto& player : players)
        player->client().Await<wire::to_client::EndGame>(30s);
    EXPECT_EQ(store.Count("SELECT count(*) FROM games"), 1);
    // Each node must log its reconnection to Redis and log exactly one "alone" notice for this
    // single outage.
    for (int i = 0; i < kNodes; ++i) {
        const std::string log = nodes[i]->Log();
        EXPECT_TRUE(nodes[i]->WaitForLog("redis: back after")) << log;
        const std::regex away("serving this node's players alone until it is back");
        EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), away), std::sregex_iterator()), 1)
            << "said once per outage:\n"
            << log;
    }
}

}  // namespace
