#include <gtest/gtest.h>

#include "bot/BotOptions.h"

namespace {

TEST(BotOptions, ReadsEveryOptionInBothForms)
{
    const auto options =
        bot::BotOptions::Parse({"--name", "Robo", "--password=pw", "--host", "localhost", "--port=4000", "--accuracy",
                                "0.25", "--seed", "18446744073709551615", "--count", "3", "--question-seconds", "1.5"});
    EXPECT_EQ(options.password, "pw");
    EXPECT_EQ(options.host, "localhost");
    EXPECT_EQ(options.port, 4000);
    EXPECT_EQ(options.accuracy, 0.25);
    EXPECT_EQ(options.seed, UINT64_MAX);
    EXPECT_EQ(options.questionSeconds, 1.5);
    EXPECT_EQ(options.Names(), (std::vector<std::string>{"Robo1", "Robo2", "Robo3"}));
    EXPECT_EQ(bot::BotOptions::Parse({"--name", "Robo", "--password", "pw"}).Names(), std::vector<std::string>{"Robo"});
    EXPECT_TRUE(bot::BotOptions::Parse({"--help"}).help);
}

TEST(BotOptions, NamesWhatIsWrongWithACommandLine)
{
    const struct {
        std::vector<std::string> words;
        const char* error;
    } rows[] = {
        {{"--password", "pw"}, "--name is required"},
        {{"--name", "Robo"}, "--password is required"},
        {{"--name", "Robo", "--password", "pw", "--verbose"}, "unknown option --verbose"},
        {{"--name", "Robo", "--password", "pw", "--colour=red"}, "unknown option --colour"},
        {{"--name", "Robo", "--password", "pw", "robo"}, "unexpected \"robo\""},
        {{"--name", "Robo", "--password"}, "--password needs a value"},
        {{"--name", "Robo", "--password", "pw", "--port", "0"},
         "--port takes a whole number from 1 to 65535, not \"0\""},
        {{"--name", "Robo", "--password", "pw", "--port", "2x"},
         "--port takes a whole number from 1 to 65535, not \"2x\""},
        {{"--name", "Robo", "--password", "pw", "--count", "1001"},
         "--count takes a whole number from 1 to 1000, not \"1001\""},
        {{"--name", "Robo", "--password", "pw", "--seed", "-1"},
         "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\""},
        {{"--name", "Robo", "--password", "pw", "--accuracy", "1.5"},
         "--accuracy takes a number from 0 to 1, not \"1.5\""},
        {{"--name", "Robo", "--password", "pw", "--accuracy", "nan"},
         "--accuracy takes a number from 0 to 1, not \"nan\""},
        {{"--name", "Robo", "--password", "pw", "--question-seconds", "0"},
         "--question-seconds takes a number of seconds from 0.1 to 86400, not \"0\""},
    };
    for (const auto& row : rows) {
        try {
            bot::BotOptions::Parse(row.words);
            ADD_FAILURE() << "accepted: " << row.error;
        } catch (const bot::UsageError& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
    }
}

}  // namespace
