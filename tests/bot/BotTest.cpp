// vantix-bot against the real vantix-server, on loopback in the test's own network namespace.
#include <gtest/gtest.h>

#include <regex>

#include "tests/bot/BotProcess.h"
#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;
using bot_test::BotProcess;

// Questions of 1.5 s: the bots' clock runs 20 times the client's pace.
const std::vector<std::string> kQuickQuestions = {"--question-seconds", "1.5"};

std::vector<std::string> BotArgs(const std::string& name, const std::string& password,
                                 std::vector<std::string> more = kQuickQuestions)
{
    std::vector<std::string> words = {"--name", name, "--password", password, "--seed", "11"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// A store of ten questions, and the server on it once a test starts it.
class Bot : public testing::Test {
protected:
    Bot() { PrepareStore(store, 10); }
    void Serve(std::vector<std::string> options = {}, const std::string& log = "server.log")
    {
        options.insert(options.begin(), {"--store", store.Url()});
        server = std::make_unique<ServerProcess>(dir.Path(log), options);
    }

    TempDir dir;
    const TestStore store{dir};
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Bot, RegistersAndPlaysAWholeGameWithEveryPointAccepted)
{
    Serve({"--question-seconds", "1.5", "--settle-seconds", "0.5", "--game-pause-seconds", "0.5",
           "--questions-per-game", "5"});
    BotProcess robo(dir.Path("bot.log"), BotArgs("robo", "secret", {"--question-seconds", "1.5", "--accuracy", "1"}));

    ASSERT_TRUE(robo.WaitForLog("robo: game over: ", 1, 60s)) << robo.Log();
    EXPECT_NE(robo.Log().find("robo: registered and logged in\n"), std::string::npos) << robo.Log();
    std::smatch ending;
    const std::string log = robo.Log();
    ASSERT_TRUE(std::regex_search(log, ending, std::regex("game over: \"robo\" won with (-?\\d+); my score (-?\\d+)")))
        << log;
    EXPECT_EQ(ending[1], ending[2]) << "alone, it wins with the score it shows";
    EXPECT_GT(std::stoi(ending[2]), 0);

    // The server accepted every point the bot counted for itself.
    EXPECT_EQ(store.Query("SELECT score FROM results JOIN players ON players.id = player_id "
                          "WHERE name = 'robo' AND game_id = 1"),
              std::vector<std::string>{ending[2]});
    // It answered with a plausible profile.
    const auto profile = store.Query(
        "SELECT clean_name || '|' || CAST(city_state <> '' AS INTEGER) || CAST(country <> '' AS INTEGER) || "
        "CAST(sex IN ('M', 'F', '?') AS INTEGER) || CAST(age BETWEEN 18 AND 70 AS INTEGER) FROM players");
    EXPECT_EQ(profile, std::vector<std::string>{"robo|1111"});
    EXPECT_EQ(robo.Terminate(), 0);
}

TEST_F(Bot, CountPlaysSeveralUnderNumberedNames)
{
    Serve();
    BotProcess crew(dir.Path("bot.log"), BotArgs("crew", "pw", {"--count", "3"}));

    ASSERT_TRUE(crew.WaitForLog("registered and logged in", 3)) << crew.Log();
    WireClient ann;
    ann.Register({"ann", "pw"});
    ann.Send(wire::to_server::PlayerList{});
    EXPECT_EQ(ann.Await<wire::to_client::PlayMess>().players, (std::vector<std::string>{"crew1", "crew2", "crew3"}));
    EXPECT_EQ(crew.Terminate(), 0);
}

TEST_F(Bot, AnswersAMessage)
{
    Serve();
    WireClient ann;
    ann.Register({"ann", "pw"});
    BotProcess robo(dir.Path("bot.log"), BotArgs("robo", "pw"));
    ASSERT_TRUE(robo.WaitForLog("logged in")) << robo.Log();

    ann.Send(wire::to_server::SendMess{"robo", "Hello robo!"});
    const std::string reply = ann.Await<wire::to_client::RecMess>(20s).text;
    EXPECT_EQ(reply.rfind("robo: ", 0), 0u) << reply;
    EXPECT_GT(reply.size(), 6u);
    EXPECT_TRUE(robo.WaitForLog("robo: replied to \"ann\": " + reply.substr(6) + "\n")) << robo.Log();
}

TEST_F(Bot, ComesBackAfterTheServerRestarts)
{
    Serve();
    BotProcess robo(dir.Path("bot.log"), BotArgs("robo", "pw"));
    ASSERT_TRUE(robo.WaitForLog("robo: registered and logged in")) << robo.Log();

    EXPECT_EQ(server->Terminate(), 0);
    ASSERT_TRUE(robo.WaitForLog("robo: the server went away")) << robo.Log();
    ASSERT_TRUE(robo.WaitForLog("robo: cannot reach the server (Connection refused); trying again in")) << robo.Log();
    Serve({}, "restarted.log");
    EXPECT_TRUE(robo.WaitForLog("robo: logged in\n")) << robo.Log();
    EXPECT_TRUE(server->WaitForLog(": accepted")) << server->Log();
}

TEST_F(Bot, SaysWhyItCannotPlay)
{
    BotProcess badOption(dir.Path("option.log"), BotArgs("robo", "pw", {"--accuracy", "high"}));
    EXPECT_EQ(badOption.WaitForExit(), 2);
    EXPECT_EQ(badOption.Log(),
              "vantix-bot: --accuracy takes a number from 0 to 1, not \"high\"\nTry 'vantix-bot --help'.\n");

    BotProcess nobodyThere(dir.Path("refused.log"), BotArgs("robo", "pw"));
    EXPECT_EQ(nobodyThere.WaitForExit(), 1);
    EXPECT_EQ(nobodyThere.Log(), "vantix-bot: cannot connect to 127.0.0.1 port 2: Connection refused\n");

    Serve();
    WireClient ann;
    ann.Register({"ann", "right"});
    BotProcess wrongPassword(dir.Path("password.log"), BotArgs("ann", "wrong"));
    EXPECT_EQ(wrongPassword.WaitForExit(), 1);
    EXPECT_EQ(wrongPassword.Log(),
              "vantix-bot: wrong password for \"ann\" (the server closed the connection at the login)\n");
}

}  // namespace
