#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/HonestPlayer.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

std::vector<wire::TopTenRow> TopTen(WireClient& client)
{
    client.Send(wire::to_server::TopTen{});
    return client.Await<wire::to_client::TopTen>().rows;
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

TEST(Game, ThreePlayersPlayAWholeGame)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 20);
    ServerProcess server(dir.Path("log"), FastGame(store, 15));

    HonestPlayer ann("ann"), bob("bob"), cy("cy");
    HonestPlayer* players[] = {&ann, &bob, &cy};
    std::set<std::string> asked;
    std::set<int> correctPositions;

    for (int number = 1; number <= 15; ++number) {
        for (HonestPlayer* player : players) {
            const auto question = player->client().Await<wire::to_client::Question>();
            player->OnQuestion(question);
            ASSERT_EQ(player->number, number);
            const std::string& text = question.question;
            const int n = std::stoi(text.substr(9));  // "Question N?"
            EXPECT_EQ(question.category, wire::kCategoryCodes[(n - 1) % 5]);
            EXPECT_EQ(*wire::Answers(question)[player->correct - 1], "Right " + std::to_string(n));
            asked.insert(text);
            correctPositions.insert(player->correct);
        }
        // Everything settled so far agrees with what each client shows.
        for (const wire::TopTenRow& row : TopTen(ann.client())) {
            const HonestPlayer* player = row.player == "ann" ? &ann : row.player == "bob" ? &bob : &cy;
            EXPECT_EQ(row.score, player->Shown()) << row.player << " before question " << number;
            EXPECT_EQ(row.lastAnswer, player->settledAnswer) << row.player << " before question " << number;
            EXPECT_NEAR(row.totalTime, player->totalTime, 1e-9) << row.player;
        }

        ann.Choose(true, 3.0);
        ann.client().Sync();
        bob.Choose(true, 2.0);
        bob.client().Sync();
        switch (number) {
        case 1:
            cy.Choose(true, 12.5);
            break;  // 894
        case 2:
            cy.Choose(false, 5.0);
            break;
        case 3:
            break;
        case 4:
            cy.Choose(false, 3.0);
            cy.Choose(true, 20.2);  // 473: only the latest choice counts
            break;
        case 5: {
            const auto peek = cy.Peek();  // before choosing anything
            EXPECT_EQ(peek.sameAnswer, 0);
            EXPECT_EQ(peek.players, 3);
            cy.Choose(true, 0.5);  // 1000
            break;
        }
        default:
            cy.Choose(true, 25.5);  // 210
            if (number == 6) {
                const auto peek = cy.Peek();
                EXPECT_EQ(peek.sameAnswer, 3);
                EXPECT_EQ(peek.players, 3);
            }
        }
    }
    const auto end = ann.client().Await<wire::to_client::EndGame>();
    for (HonestPlayer* player : players)
        player->Settle();
    EXPECT_EQ(end.winner, "bob");  // ties with ann on points, in less time
    EXPECT_EQ(end.winnerScore, 15000);
    EXPECT_EQ(cy.client().Await<wire::to_client::EndGame>().winnerScore, 15000);
    EXPECT_EQ(asked.size(), 15u);
    EXPECT_GT(correctPositions.size(), 1u);

    const auto table = TopTen(cy.client());
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].player, "bob");
    EXPECT_EQ(table[1].player, "ann");
    EXPECT_EQ(table[2].player, "cy");
    EXPECT_EQ(table[1].score, 15000);
    EXPECT_NEAR(table[0].totalTime, 30.0, 1e-9);
    EXPECT_NEAR(table[1].totalTime, 45.0, 1e-9);
    EXPECT_EQ(table[2].score, 894 + 473 + 1000 + 10 * 210 - 200);
    EXPECT_EQ(table[2].score, cy.Shown());
    EXPECT_NEAR(table[2].totalTime, 12.5 + 5.0 + 20.2 + 0.5 + 10 * 25.5, 1e-9);
    EXPECT_DOUBLE_EQ(table[2].lastAnswerTime, 25.5);
    EXPECT_EQ(table[2].lastAnswer, cy.settledAnswer);

    cy.client().Send(wire::to_server::Hall{});
    const auto hall = cy.client().Await<wire::to_client::Hall>();
    const std::string today = Today();
    const wire::List<wire::HallRow> expectedList = {{"bob", 15000, today}, {"ann", 15000, today}, {"cy", 4267, today}};
    EXPECT_EQ(hall, (wire::to_client::Hall{expectedList, expectedList}));

    EXPECT_TRUE(server.WaitForLog("game 1 finished with 3 players, stored as #1; winner \"bob\" with 15000"));
    EXPECT_EQ(store.Count("SELECT count(*) FROM results WHERE game_id = 1"), 3);
    EXPECT_EQ(server.Terminate(), 0);
}

TEST(Game, ForgedScoresCannotRaiseAPlayer)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 20);
    // Ten times the client's pace, trusting an answer's own time for 50 ms of network delay.
    ServerProcess server(dir.Path("log"),
                         {"--store", store.Url(), "--question-seconds", "3", "--settle-seconds", "0.3",
                          "--game-pause-seconds", "0.5", "--questions-per-game", "2", "--latency-allowance", "0.05"});
    WireClient mallory;
    mallory.Register({"mallory", "pw"});

    // Question 1: claims 15,000 points at once.
    auto question = mallory.Await<wire::to_client::Question>();
    mallory.Send(wire::to_server::Score{15000, question.correctAnswer, 0, 0.0, 0.0});
    mallory.Sync();
    // Question 2: answers after 1.5 s (15 s of the client's countdown) and says it took no time.
    question = mallory.Await<wire::to_client::Question>();
    EXPECT_EQ(TopTen(mallory).at(0).score, 1000);
    std::this_thread::sleep_for(1500ms);
    mallory.Send(wire::to_server::Score{31000, question.correctAnswer, 0, 0.0, 0.0});
    mallory.Sync();

    const int total = mallory.Await<wire::to_client::EndGame>().winnerScore;
    EXPECT_LE(total, 1000 + 842) << "the second answer was seen 14.5 client seconds late at the least";
    EXPECT_GT(total, 1000);
    const auto row = TopTen(mallory).at(0);
    EXPECT_EQ(row.score, total);
    EXPECT_GE(row.lastAnswerTime, 14.5);
}

}  // namespace

namespace {

TEST(Game, TheFirstGameCanHaveAShorterPauseThanTheOthers)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 5);
    ServerProcess server(dir.Path("log"), {"--store", store.Url(), "--question-seconds", "0.3", "--settle-seconds",
                                           "0.1", "--game-pause-seconds", "600", "--first-game-pause-seconds", "0.2",
                                           "--questions-per-game", "1"});
    WireClient ann;
    ann.Register({"ann", "pw"});
    EXPECT_EQ(ann.Await<wire::to_client::Question>(5s).questionNumber, 1);
    ann.Await<wire::to_client::EndGame>(5s);
    wire::ToClient next;
    EXPECT_FALSE(ann.Next(next, 1s)) << "the next game waits the game pause";
}

TEST(Game, TheTopTenAskedAsAQuestionEndsCountsIt)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 5);
    ServerProcess server(dir.Path("log"),
                         {"--store", store.Url(), "--question-seconds", "0.5", "--settle-seconds", "3",
                          "--latency-allowance", "1", "--game-pause-seconds", "0.2", "--questions-per-game", "2"});
    HonestPlayer ann("ann");
    ann.OnQuestion(ann.client().Await<wire::to_client::Question>());
    const auto received = std::chrono::steady_clock::now();
    ann.Choose(true, 0.1);

    // As the client does when its countdown ends: the server's time for the question is up too,
    // but reports may still be under way.
    std::this_thread::sleep_until(received + 500ms);
    ann.client().Send(wire::to_server::TopTen{});
    wire::ToClient message;
    ASSERT_TRUE(ann.client().Next(message, 5s));
    const auto* table = std::get_if<wire::to_client::TopTen>(&message);
    ASSERT_TRUE(table) << "question 2 came before the table";
    ASSERT_EQ(table->rows.size(), 1u);
    EXPECT_EQ(table->rows[0].score, 1000);
    EXPECT_EQ(table->rows[0].lastAnswer, ann.answer);
    EXPECT_EQ(ann.client().Await<wire::to_client::Question>(5s).questionNumber, 2);
}

}  // namespace

namespace {

TEST(Game, AsksEasyFirstDrawsWhatWasNotAskedAndCountsTheAnswers)
{
    TempDir dir;
    const TestStore store{dir};
    const std::string bank = dir.Path("bank.tsv");
    WriteFile(bank, FixtureBank(12, "HME"));  // question N is hard, medium or easy as N % 3 is 1, 2 or 0
    ASSERT_EQ(ServerProcess::Run({"import", bank, "--store", store.Url()}).status, 0);
    ServerProcess server(dir.Path("log"), FastGame(store, 6));
    HonestPlayer ann("ann"), bob("bob");

    std::map<int, std::string> expected;  // the listing's figures of each question asked: asked, answered, right
    std::string marks;
    for (int number = 1; number <= 6; ++number) {
        const auto question = ann.client().Await<wire::to_client::Question>();
        ann.OnQuestion(question);
        bob.OnQuestion(bob.client().Await<wire::to_client::Question>());
        const int n = std::stoi(question.question.substr(9));  // "Question N?"
        marks += "HME"[(n - 1) % 3];
        ann.Choose(true, 1.0);
        if (number % 2)  // bob is wrong on the odd ones and lets the even ones pass
            bob.Choose(false, 1.0);
        ann.client().Sync();
        bob.client().Sync();
        expected[n] = number % 2 ? "1 2 1" : "1 1 1";
    }
    ann.client().Await<wire::to_client::EndGame>();
    EXPECT_TRUE(std::ranges::is_sorted(marks, {}, [](char mark) { return std::string_view("EMH").find(mark); }))
        << marks;
    ann.client().Await<wire::to_client::Question>();  // the next game's draw is in the store

    const CommandResult listed = ServerProcess::Run({"questions", "--store", store.Url()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::string line;
    std::getline(lines, line);  // the heading
    int rows = 0;
    while (std::getline(lines, line) && line.find("Question") != std::string::npos) {
        std::istringstream row(line);
        std::string id, category, mark, plays, timesAsked, lastDrawn, answered, right;
        row >> id >> category >> mark >> plays >> timesAsked >> lastDrawn >> answered >> right;
        const int n = std::stoi(line.substr(line.find("Question ") + 9));
        ++rows;
        if (expected.count(n)) {
            EXPECT_EQ(timesAsked + " " + answered + " " + right, expected[n]) << line;
            EXPECT_EQ(lastDrawn, "1") << line;
        } else {
            EXPECT_EQ(timesAsked + " " + answered + " " + right, "0 0 0") << line;
            EXPECT_EQ(lastDrawn, "2") << "the second game draws the six the first did not ask: " << line;
        }
    }
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(line, "12 questions, 0 of them retired");
}

}  // namespace
