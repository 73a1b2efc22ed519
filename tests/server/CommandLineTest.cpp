#include <gtest/gtest.h>

#include <fstream>

#include "server/CommandLine.h"
#include "server/store/StoreAddress.h"

namespace {

using server::Command;
using server::CommandLine;
using server::UsageError;

TEST(CommandLine, ServeIsTheDefaultWithTheUsualSettings)
{
    const auto invocation = CommandLine::Parse({});
    EXPECT_EQ(invocation.command, Command::Serve);
    EXPECT_EQ(invocation.settings.port, 2);
    EXPECT_EQ(invocation.settings.store, "sqlite:vantix.db");
    EXPECT_EQ(invocation.settings.address, "");
    EXPECT_EQ(invocation.settings.questionSeconds, 30);
    EXPECT_EQ(invocation.settings.settleSeconds, 5);
    EXPECT_EQ(invocation.settings.gamePauseSeconds, 20);
    EXPECT_EQ(invocation.settings.questionsPerGame, 15);
}

TEST(CommandLine, TakesEveryOptionInBothForms)
{
    const auto invocation =
        CommandLine::Parse({"serve", "--address", "127.0.0.1", "--port=2002", "--db", "x.db", "--question-seconds",
                            "0.5", "--settle-seconds=0.25", "--game-pause-seconds", "0", "--questions-per-game", "3"});
    const auto& s = invocation.settings;
    EXPECT_EQ(s.address, "127.0.0.1");
    EXPECT_EQ(s.port, 2002);
    EXPECT_EQ(s.store, "sqlite:x.db");
    EXPECT_EQ(s.questionSeconds, 0.5);
    EXPECT_EQ(s.settleSeconds, 0.25);
    EXPECT_EQ(s.gamePauseSeconds, 0);
    EXPECT_EQ(s.questionsPerGame, 3);

    const auto review = CommandLine::Parse({"review", "approve", "7", "GEO", "--db", "y.db"});
    EXPECT_EQ(review.command, Command::Review);
    EXPECT_EQ(review.arguments, (std::vector<std::string>{"approve", "7", "GEO"}));
    EXPECT_EQ(review.settings.store, "sqlite:y.db");
    for (const char* store : {"postgresql://vantix@db.example:5433/quiz", "host=/run/postgresql dbname=vantix",
                              "postgresql://", "sqlite:/var/lib/vantix/vantix.db"})
        EXPECT_EQ(CommandLine::Parse({"players", "--store", store}).settings.store, store);
    const auto copy = CommandLine::Parse({"copy", "--from", "sqlite:old.db", "--to=postgresql:///vantix"});
    EXPECT_EQ(copy.command, Command::Copy);
    EXPECT_EQ(copy.copy.from, "sqlite:old.db");
    EXPECT_EQ(copy.copy.to, "postgresql:///vantix");
    EXPECT_EQ(CommandLine::Parse({"serve", "--help"}).command, Command::Help);

    const auto listing = CommandLine::Parse({"questions", "--category=none", "--sort", "share"});
    EXPECT_EQ(listing.command, Command::Questions);
    EXPECT_EQ(listing.listing.category, "none");
    EXPECT_EQ(listing.listing.order, server::QuestionOrder::Share);
    EXPECT_EQ(CommandLine::Parse({"questions", "retire", "12"}).arguments, (std::vector<std::string>{"retire", "12"}));
}

TEST(CommandLine, TheLogShowsWhereTheStoreIsWithoutItsPassword)
{
    using server::StoreAddress;
    EXPECT_EQ(StoreAddress::Parse("postgresql://vantix:secret@db.example:5433/quiz").Shown(),
              "postgresql user=vantix dbname=quiz host=db.example port=5433");
    EXPECT_EQ(StoreAddress::Parse("host=/run/postgresql dbname=vantix password=secret").Shown(),
              "postgresql dbname=vantix host=/run/postgresql");
    EXPECT_EQ(StoreAddress::Parse("sqlite:/var/lib/vantix/vantix.db").Shown(), "sqlite:/var/lib/vantix/vantix.db");
}

TEST(CommandLine, RefusesWhatItCannotUse)
{
    const std::vector<std::vector<std::string>> rows = {
        {"--port", "0"},
        {"--port", "70000"},
        {"--question-seconds", "0"},
        {"--settle-seconds", "-1"},
        {"--question-seconds", "soon"},
        {"--questions-per-game", "1.5"},
        {"--colour", "red"},
        {"--db"},
        {"play"},
        {"import"},
        {"review", "approve"},
        {"players", "--port", "3"},
        {"questions", "retire"},
        {"questions", "drop", "3"},
        {"questions", "--sort", "name"},
        {"questions", "--category", "XYZ"},
        {"questions", "retire", "3", "--sort", "id"},
        {"players", "--category", "GEO"},
        {"--store", "mysql://db/quiz"},
        {"--store", "old.db"},
        {"--db", ""},
        {"copy", "--from", "sqlite:a.db"},
        {"copy", "--from", "sqlite:a.db", "--to", "sqlite:b.db", "--db", "c.db"},
        {"players", "--from", "sqlite:a.db"},
    };
    for (const auto& row : rows)
        EXPECT_THROW(CommandLine::Parse(row), UsageError) << row.front();
}

TEST(CommandLine, TheReadmeListsEveryServeOptionAsTheHelpDoes)
{
    std::ifstream in(std::string(VANTIX_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string help = CommandLine::HelpText();
    for (const server::ServeOption& option : CommandLine::ServeOptions()) {
        const std::string usage = std::string(option.flag) + " " + option.value;
        EXPECT_NE(readme.find("| `" + usage + "` | " + option.shownDefault + " | " + option.help + " |\n"),
                  std::string::npos)
            << usage;
        EXPECT_NE(help.find(usage), std::string::npos) << usage;
    }
}

}  // namespace
