#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

TEST(AdminCommands, ImportTakesAWholeBankOrNothing)
{
    TempDir dir;
    const TestStore store{dir};
    const std::string bad = dir.Path("bad.tsv");
    WriteFile(bad, FixtureBank(3) + "GEO\tOnly four?\ta\tb\tc\n");
    const CommandResult refused = ServerProcess::Run({"import", bad, "--store", store.Url()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, bad +
                               ":6: expected 7 or 8 tab-separated fields, found 5\nvantix-server: nothing imported; 1 "
                               "lines need fixing\n");

    const std::string good = dir.Path("good.tsv");
    WriteFile(good, FixtureBank(20));
    const CommandResult first = ServerProcess::Run({"import", good, "--store", store.Url()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "imported 20 questions, changed the difficulty of 0, skipped 0 already stored\n");
    EXPECT_EQ(ServerProcess::Run({"import", good, "--store", store.Url()}).out,
              "imported 0 questions, changed the difficulty of 0, skipped 20 already stored\n");
    WriteFile(good, FixtureBank(21, "H"));
    EXPECT_EQ(ServerProcess::Run({"import", good, "--store", store.Url()}).out,
              "imported 1 questions, changed the difficulty of 20, skipped 0 already stored\n");
    EXPECT_EQ(store.Count("SELECT count(*) FROM questions WHERE status = 'approved' AND difficulty = 'H'"), 21);
}

TEST(AdminCommands, PlayersListsTheAccounts)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 5);
    {
        ServerProcess server(dir.Path("log"), {"--store", store.Url()});
        WireClient client;
        client.Register({"ann", "pw"});
    }
    const CommandResult players = ServerProcess::Run({"players", "--store", store.Url()});
    EXPECT_EQ(players.status, 0);
    std::istringstream lines(players.out);
    std::string header, ann, total;
    std::getline(lines, header);
    std::getline(lines, ann);
    std::getline(lines, total);
    EXPECT_EQ(header.substr(0, 4), "name");
    EXPECT_EQ(ann.substr(0, 40), "ann                               USA   ");
    EXPECT_EQ(total, "1 accounts");
}

TEST(AdminCommands, AFreshStoreGetsTheBuiltInBank)
{
    std::ifstream file(std::string(VANTIX_SOURCE_DIR) + "/data/questions.tsv");
    int questions = 0;
    for (std::string line; std::getline(file, line);)
        questions += !line.empty() && line[0] != '#';
    TempDir dir;
    const TestStore store{dir};
    ServerProcess server(dir.Path("log"), {"--store", store.Url()});
    EXPECT_TRUE(server.WaitForLog("the store held no questions: imported " + std::to_string(questions) +
                                  " from the built-in bank"))
        << server.Log();
    EXPECT_EQ(store.Count("SELECT count(*) FROM questions WHERE status = 'approved'"), questions);
    server.Terminate();

    // As if an older program had filled it: two questions missing, one marked otherwise.
    store.Change(
        "DELETE FROM questions WHERE id IN (3, 400);"
        "UPDATE questions SET difficulty = CASE difficulty WHEN 'H' THEN 'E' ELSE 'H' END WHERE id = 7");
    ServerProcess newer(dir.Path("log2"), {"--store", store.Url()});
    EXPECT_TRUE(newer.WaitForLog("imported 2 new questions of the built-in bank, changed the difficulty of 1"))
        << newer.Log();
    EXPECT_EQ(store.Count("SELECT count(*) FROM questions"), questions);
}

TEST(AdminCommands, AStoreOfTheOperatorsOwnBankIsLeftAsItIs)
{
    TempDir dir;
    const TestStore store{dir};
    PrepareStore(store, 20);
    ServerProcess server(dir.Path("log"), {"--store", store.Url()});
    server.Terminate();
    EXPECT_EQ(server.Log().find("built-in bank"), std::string::npos) << server.Log();
    EXPECT_EQ(store.Count("SELECT count(*) FROM questions"), 20);
}

TEST(AdminCommands, QuestionsListsTheFiguresAndRetireKeepsThem)
{
    TempDir dir;
    const TestStore store{dir};
    {
        const auto opened = store.Open();
        opened->ImportQuestions(server::QuestionBank::Parse(FixtureBank(10, "EMH")).questions);
        server::NewAccount ann;
        ann.name = "ann";
        std::int64_t id = 0;
        opened->CreateAccount(ann, id);
        // Question 7 is marked easy, but fewer than two in five get it right.
        opened->RecordGame(
            {"2024-05-01", "2024-05-01 10:00:00", 3, {{id, 100, 1.0}}, {{2, 60, 30}, {7, 80, 30}, {1, 10, 1}}});
    }
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--store", store.Url()});
        return ServerProcess::Run(arguments);
    };
    const std::string heading = "    id  cat  mark  plays  asked    last  answered  right  share  question\n";
    const CommandResult geography = run({"questions", "--category", "GEO", "--sort", "share"});
    EXPECT_EQ(geography.status, 0) << geography.err;
    EXPECT_EQ(geography.out, heading +
                                 "     7  GEO     E      H      1       -        80     30    38%  Question 7?\n"
                                 "     2  GEO     M      M      1       -        60     30    50%  Question 2?\n"
                                 "2 questions, 0 of them retired\n");

    EXPECT_EQ(run({"questions", "retire", "7"}).out,
              "question 7 retired: it is no longer drawn, and its figures stay\n");
    const CommandResult again = run({"questions", "retire", "7"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "vantix-server: question 7 not retired: question 7 is retired already\n");
    EXPECT_EQ(run({"questions", "retire", "seven"}).status, 2);

    const auto ids = [](const std::string& listing) {
        std::istringstream lines(listing);
        std::vector<std::string> ids;
        for (std::string line; std::getline(lines, line);)
            ids.push_back(line.substr(0, 6));
        return ids;
    };
    const CommandResult byShare = run({"questions", "--sort", "share"});
    const std::vector<std::string> order = {"    id", "     1", "     7", "     2", "     3", "     4",
                                            "     5", "     6", "     8", "     9", "    10", "10 que"};
    EXPECT_EQ(ids(byShare.out), order) << "the lowest share first, then those nobody answered";
    EXPECT_NE(
        byShare.out.find("     7  GEO     E      H      1       -        80     30    38%  (retired) Question 7?\n"),
        std::string::npos)
        << byShare.out;
    EXPECT_NE(byShare.out.find("\n10 questions, 1 of them retired\n"), std::string::npos);
}

}  // namespace
