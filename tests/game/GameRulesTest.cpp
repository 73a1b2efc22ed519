// The game's rules without a window: the hint, the settlement, the score a
// report carries and the answer times.
#include <gtest/gtest.h>

#include "game/Hint.h"
#include "game/Random.h"
#include "game/Scoring.h"

namespace {

TEST(Hint, TheFirstQuestionsOfEveryRunNameTheSameAnswers)
{
    game::srand(1);
    const int draws[] = {game::rand(), game::rand(), game::rand(), game::rand()};
    EXPECT_EQ(draws[0], 41);
    EXPECT_EQ(draws[1], 18467);
    const game::HintChoice first = game::ChooseHint(draws[0], draws[1]);
    EXPECT_EQ(first.named, 2);
    EXPECT_NE(first.phrasing, 0) << "the second phrasing of its case";
    const game::HintChoice second = game::ChooseHint(draws[2], draws[3]);
    EXPECT_EQ(second.named, 5);
    EXPECT_EQ(second.phrasing, 0) << "the first phrasing of its case";
}

TEST(Hint, PhrasingsTellTheTruthAboutTheNamedAnswer)
{
    const struct {
        const char* answer;
        bool right;
        int phrasing;
        const char* sentence;
    } rows[] = {
        {"Paris", true, 0, "Answering Paris would be correct."},
        {"Paris", true, 3, "Paris is the correct answer."},
        {"Lyon", false, 0, "You wish Lyon would be correct."},
        {"Lyon", false, 1, "Lyon is the correct answer, not!"},
        {"", true, 2, " is the correct answer."},
        {"", true, 0, "Answering  would be correct."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(game::HintSentence(row.answer, row.right, row.phrasing), row.sentence);
}

TEST(Hint, IsRevealedFromItsEnd)
{
    const std::size_t paris = std::string("Paris is the correct answer.").size();
    const std::size_t shortOne = std::string("42 is the correct answer.").size();
    ASSERT_EQ(paris, 28u);
    ASSERT_EQ(shortOne, 25u);
    const struct {
        std::size_t length;
        int secondsLeft;
        std::size_t shown;
    } rows[] = {
        {paris, 29, 4},     {paris, 20, 13},    {paris, 10, 23},   {paris, 5, 28}, {paris, 4, 0}, {shortOne, 29, 6},
        {shortOne, 20, 15}, {shortOne, 10, 25}, {shortOne, 7, 25}, {23, 30, 5},    {0, 20, 0},    {paris, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(game::RevealCount(row.length, row.secondsLeft), row.shown) << row.length << " at " << row.secondsLeft;
}

TEST(Scoring, TheSettlementAndTheReportedScore)
{
    EXPECT_EQ(game::Settle(3, 3), game::Outcome::Right);
    EXPECT_EQ(game::Settle(2, 3), game::Outcome::Wrong);
    EXPECT_EQ(game::Settle(0, 3), game::Outcome::Unanswered);
    EXPECT_STREQ(game::OutcomeText(game::Outcome::Right), "You got it right!");
    EXPECT_STREQ(game::OutcomeText(game::Outcome::Wrong), "Sorry, you were wrong!");
    EXPECT_STREQ(game::OutcomeText(game::Outcome::Unanswered), "You didn't answer!");

    EXPECT_EQ(game::ReportedScore(2000, 300, 789, true), 2489);
    EXPECT_EQ(game::ReportedScore(2000, 300, 789, false), 1700);
    EXPECT_EQ(game::ReportedScore(0, 100, 0, true), -100);
}

TEST(Scoring, AChangedChoiceReplacesItsQuestionsTime)
{
    // Question A: chosen at 4.25 s, changed at 6.5 s; question B: chosen at 3.0 s.
    game::AnswerTimes times;
    times = game::ChooseAt(times, 4.25);
    times = game::ChooseAt(times, 6.5);
    EXPECT_EQ(times.total, 6.5);
    times.last = 0.0;  // a new question
    times = game::ChooseAt(times, 3.0);
    EXPECT_EQ(times.total, 9.5);
    EXPECT_EQ(times.last, 3.0);
}

TEST(Scoring, MillisecondsMaySubtract)
{
    EXPECT_DOUBLE_EQ(game::SecondsBetween(10, 900, 12, 100), 2 + (100 - 900) * 0.001);
    EXPECT_NEAR(game::SecondsBetween(10, 900, 12, 100), 1.2, 1e-12);
    EXPECT_EQ(game::SecondsBetween(100, 0, 107, 250), 7.25);
}

}  // namespace
