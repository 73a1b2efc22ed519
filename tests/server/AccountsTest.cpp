#include <gtest/gtest.h>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

class Accounts : public testing::Test {
protected:
    void SetUp() override
    {
        PrepareStore(store, 20);
        server = std::make_unique<ServerProcess>(dir.Path("log"), std::vector<std::string>{"--store", store.Url()});
    }

    void Restart(const std::vector<std::string>& more)
    {
        server.reset();
        std::vector<std::string> options = {"--store", store.Url()};
        options.insert(options.end(), more.begin(), more.end());
        server = std::make_unique<ServerProcess>(dir.Path("log2"), options);
    }

    // An account made by a client that has gone again.
    static void RegisterAndLeave(const std::string& name, const std::string& password,
                                 const std::string& from = "127.0.0.1")
    {
        WireClient client(2, 0, from);
        client.Register({name, password});
    }

    // Whether a login gets in; false when the server closes the connection instead.
    static bool LogsIn(const std::string& name, const std::string& password, const std::string& from)
    {
        WireClient client(2, 0, from);
        try {
            client.Login(name, password);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TempDir dir;
    const TestStore store{dir};
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Accounts, RegistrationIsStoredAndOutlivesARestart)
{
    RegisterAndLeave("ann", "pa55 word");
    EXPECT_TRUE(server->WaitForLog("registration \"ann\" from 127.0.0.1:"));
    EXPECT_TRUE(server->WaitForLog(": account created and logged in"));
    const auto hash = store.Query("SELECT password_hash FROM players WHERE name = 'ann'");
    ASSERT_EQ(hash.size(), 1u);
    EXPECT_EQ(hash[0].rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash[0];
    EXPECT_EQ(hash[0].find("pa55"), std::string::npos);

    EXPECT_EQ(server->Terminate(), 0);
    server = std::make_unique<ServerProcess>(dir.Path("log2"), std::vector<std::string>{"--store", store.Url()});
    WireClient again;
    again.Login("ANN", "pa55 word");  // names are not case-sensitive
    EXPECT_TRUE(server->WaitForLog("login \"ANN\" from 127.0.0.1:"));
    EXPECT_TRUE(server->WaitForLog(": accepted"));
}

TEST_F(Accounts, RefusedLoginsAreAnsweredAndLogged)
{
    RegisterAndLeave("ann", "right");
    WireClient oldClient;
    oldClient.Send(wire::to_server::Login{"ann", "right", "1.0.0.3"});
    oldClient.Await<wire::to_client::BadVersion>();
    EXPECT_TRUE(oldClient.ClosedWithin(5s));
    EXPECT_TRUE(server->WaitForLog("client version \"1.0.0.3\" refused, answered BADVERSION"));

    WireClient guesser;
    guesser.Send(wire::to_server::Login{"ann", "wrong", "1.0.0.4"});
    wire::ToClient anything;
    EXPECT_FALSE(guesser.Next(anything, 1s)) << "the protocol has no answer to a wrong password";
    EXPECT_TRUE(guesser.ClosedWithin(5s));
    EXPECT_TRUE(server->WaitForLog("login \"ann\" from 127.0.0.1:"));
    EXPECT_TRUE(server->WaitForLog(": wrong password, connection closed"));
}

TEST_F(Accounts, TheFormReopensUntilTheNameCanBeUsed)
{
    RegisterAndLeave("ann", "pw");
    WireClient newcomer;
    newcomer.Send(wire::to_server::Login{"bob", "pw", "1.0.0.4"});  // an unknown name
    newcomer.Await<wire::to_client::GetPlayer>();
    for (const char* refused : {"Ann", "NOMORE", " bob", ""}) {
        newcomer.Send(WireClient::NewPlayer({refused, "pw"}));
        newcomer.Await<wire::to_client::GetPlayer>();
    }
    newcomer.Send(WireClient::NewPlayer({"bob2", "pw", "Bob Two", "Z\xFCrich", "CH"}));
    newcomer.Sync();
    EXPECT_TRUE(server->WaitForLog("registration \"Ann\" from 127.0.0.1:"));
    EXPECT_TRUE(server->WaitForLog("the name is taken, answered GETPLAYER"));
    EXPECT_TRUE(server->WaitForLog("refused, the name is reserved, answered GETPLAYER"));
    EXPECT_EQ(store.Query("SELECT name || '|' || clean_name || '|' || city_state FROM players ORDER BY id"),
              (std::vector<std::string>{"ann|Clean Name|Springfield, IL", "bob2|Bob Two|Z\xC3\xBCrich"}));
}

TEST_F(Accounts, NothingIsServedBeforeTheLogin)
{
    RegisterAndLeave("ann", "pw");
    WireClient early;
    early.Send(wire::to_server::Hall{});
    early.Send(wire::to_server::PlayerList{});
    early.Send(wire::to_server::Login{"ann", "pw", "1.0.0.4"});
    early.Send(wire::to_server::TopTen{});
    wire::ToClient first;
    ASSERT_TRUE(early.Next(first, 10s));
    EXPECT_EQ(wire::Word(first), "TOPTEN");
}

TEST_F(Accounts, ASecondLoginClosesTheFirstConnection)
{
    WireClient first;
    first.Register({"ann", "pw"});
    WireClient second;
    second.Login("ann", "pw");
    EXPECT_TRUE(first.ClosedWithin(5s));
    second.Sync();
    EXPECT_TRUE(server->WaitForLog("; the earlier connection of this player was closed"));
    EXPECT_TRUE(server->WaitForLog(": replaced by a new login of the same player"));
}

TEST_F(Accounts, WrongPasswordsPauseTheLoginsOfTheirAddressBeforeAnyHash)
{
    RegisterAndLeave("ann", "right");
    Restart({"--login-failures", "3"});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(LogsIn("ann", "guess " + std::to_string(i), "127.0.0.1"));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(LogsIn("ann", "guess", "127.0.0.1"));
    EXPECT_FALSE(LogsIn("ann", "right", "127.0.0.1")) << "every login from the address waits out the pause";
    EXPECT_TRUE(LogsIn("ann", "right", "127.0.0.2")) << "another address logs in at once";

    const std::string log = server->Log();
    EXPECT_EQ(Count(log, ": wrong password, connection closed"), 3) << "no password was checked during the pause";
    EXPECT_EQ(Count(log, "address 127.0.0.1: 3 wrong passwords within a minute; its logins are refused for 60 s"), 1)
        << log;
    // (The other address's disconnect may be logged after this read, so it is left out.)
    EXPECT_EQ(Count(log, "disconnect \"ann\" from 127.0.0.1:"), 3) << "refused logins add no line each:\n" << log;
}

TEST_F(Accounts, AnAddressMakesABoundedNumberOfAccountsPerHour)
{
    Restart({"--accounts-per-hour", "2"});
    RegisterAndLeave("ann", "pw");
    RegisterAndLeave("bob", "pw");
    for (const char* name : {"cy", "dee"}) {
        WireClient client;
        client.Send(wire::to_server::Login{name, "pw", "1.0.0.4"});
        client.Await<wire::to_client::GetPlayer>();
        client.Send(WireClient::NewPlayer({name, "pw"}));
        EXPECT_TRUE(client.ClosedWithin(10s)) << name;
    }
    RegisterAndLeave("ed", "pw", "127.0.0.2");
    EXPECT_EQ(store.Query("SELECT name FROM players ORDER BY name"), (std::vector<std::string>{"ann", "bob", "ed"}));
    EXPECT_EQ(Count(server->Log(), "address 127.0.0.1: 2 new accounts within an hour;"), 1) << server->Log();
}

}  // namespace
