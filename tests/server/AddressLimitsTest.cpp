#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "server/AddressLimits.h"

namespace {

using server::AddressLimits;
using namespace std::chrono_literals;

// The limits with the defaults, a log that the test can read, and a clock the test moves.
class AddressLimitsTest : public testing::Test {
protected:
    std::string Log()
    {
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string text;
        for (int c; (c = std::fgetc(file_.get())) != EOF;)
            text += static_cast<char>(c);
        return text;
    }
    // Asks to check a password from the address; the answer, once it comes, lands in *allowed.
    void Ask(const std::string& address, std::optional<bool>* allowed)
    {
        limits.CheckPassword(
            address,
            [allowed](bool may) {
                *allowed = may;
                return may;
            },
            now);
    }
    // A password from the address, checked at once if it may be; returns whether it was.
    bool Check(const std::string& address, bool right)
    {
        std::optional<bool> allowed;
        Ask(address, &allowed);
        if (allowed == true)
            limits.PasswordChecked(address, right, now);
        return allowed == true;
    }
    bool MayCheck(const std::string& address) { return Check(address, true); }
    bool Fail(const std::string& address) { return Check(address, false); }
    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{std::tmpfile(), &std::fclose};
    server::EventLog log{file_.get()};
    AddressLimits limits{{}, log};
    AddressLimits::Clock::time_point now = AddressLimits::Clock::now();
};

TEST_F(AddressLimitsTest, TenWrongPasswordsInAMinutePauseTheAddressForLongerEachTime)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(Fail("10.0.0.1"));
        now += 5s;
    }
    now += 15s;  // the first failure is a minute old and no longer counts
    EXPECT_TRUE(Fail("10.0.0.1"));
    EXPECT_TRUE(Fail("10.0.0.1"));  // the tenth within a minute
    EXPECT_FALSE(MayCheck("10.0.0.1"));
    EXPECT_TRUE(MayCheck("10.0.0.2")) << "another address is not affected";
    now += 59s;
    EXPECT_FALSE(Fail("10.0.0.1"));
    now += 1s;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Fail("10.0.0.1"));
    now += 119s;
    EXPECT_FALSE(Fail("10.0.0.1"));
    now += 1s;
    EXPECT_TRUE(Fail("10.0.0.1"));

    const std::string text = Log();
    EXPECT_EQ(Count(text, "address 10.0.0.1: 10 wrong passwords within a minute; its logins are refused for 60 s\n"), 1)
        << text;
    EXPECT_EQ(Count(text, "address 10.0.0.1: 10 wrong passwords within a minute; its logins are refused for 120 s\n"),
              1)
        << text;
    EXPECT_EQ(Count(text, "\n"), 2) << text;
}

TEST_F(AddressLimitsTest, ABurstOfLoginsWaitsItsTurnAndAPauseRefusesTheRest)
{
    std::optional<bool> allowed[14];
    for (auto& answer : allowed)
        Ask("10.0.0.1", &answer);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(allowed[i], true) << i;
    EXPECT_EQ(allowed[10], std::nullopt) << "a burst starts no more checks than failures allowed";
    limits.PasswordChecked("10.0.0.1", true, now);
    EXPECT_EQ(allowed[10], true) << "the next waits only until one ends";
    EXPECT_EQ(allowed[11], std::nullopt);
    for (int i = 1; i < 11; ++i)
        limits.PasswordChecked("10.0.0.1", false, now);
    for (int i = 11; i < 14; ++i)
        EXPECT_EQ(allowed[i], false) << "the tenth failure paused the address";
    EXPECT_EQ(Count(Log(), "\n"), 1);
}

TEST_F(AddressLimitsTest, AccountsPerHourAreBoundedAndTheEpisodeLoggedOnce)
{
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(limits.MayCreateAccount("10.0.0.1", now)) << i;
        now += 1min;
    }
    EXPECT_FALSE(limits.MayCreateAccount("10.0.0.1", now));
    EXPECT_FALSE(limits.MayCreateAccount("10.0.0.1", now));
    EXPECT_TRUE(limits.MayCreateAccount("10.0.0.2", now));
    now += 10min;  // the first account is an hour old
    EXPECT_TRUE(limits.MayCreateAccount("10.0.0.1", now));
    EXPECT_FALSE(limits.MayCreateAccount("10.0.0.1", now));

    EXPECT_EQ(Count(Log(),
                    "address 10.0.0.1: 50 new accounts within an hour; its registrations are refused until the hour "
                    "has passed\n"),
              2);
}

TEST_F(AddressLimitsTest, AnIpv6SubscriberIsOneAddress)
{
    EXPECT_EQ(AddressLimits::KeyOf("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64");
    EXPECT_EQ(AddressLimits::KeyOf("192.0.2.7"), "192.0.2.7");
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Fail("2001:db8:1:2::" + std::to_string(i + 1)));
    EXPECT_FALSE(MayCheck("2001:db8:1:2:ffff::1"));
    EXPECT_TRUE(MayCheck("2001:db8:1:3::1"));
}

TEST_F(AddressLimitsTest, PruneKeepsWhatStillMatters)
{
    for (int i = 0; i < 10; ++i)
        Fail("10.0.0.1");
    now += 2h;
    limits.Prune(now);
    for (int i = 0; i < 10; ++i)
        Fail("10.0.0.1");
    EXPECT_NE(Log().find("refused for 120 s"), std::string::npos) << "the first pause was remembered";
}

}  // namespace
