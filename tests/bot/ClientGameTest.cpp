#include <gtest/gtest.h>

#include "bot/ClientGame.h"
#include "server/ScoreRules.h"

namespace {

using bot::ClientGame;
using bot::ClientMillis;
using wire::to_server::Score;

wire::to_client::Question QuestionNumber(int number, int correct = 3)
{
    wire::to_client::Question question;
    question.question = "Which?";
    question.correctAnswer = correct;
    question.questionNumber = number;
    return question;
}

void ExpectScore(const std::optional<Score>& actual, const Score& expected)
{
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->score, expected.score);
    EXPECT_EQ(actual->answer, expected.answer);
    EXPECT_EQ(actual->previousAnswer, expected.previousAnswer);
    EXPECT_DOUBLE_EQ(actual->totalTime, expected.totalTime);
    EXPECT_DOUBLE_EQ(actual->lastAnswerTime, expected.lastAnswerTime);
}

// The moment at which `left` seconds are left of a question that arrived at `arrived`: its
// first countdown step falls on the next whole second of the client's clock.
ClientMillis WhenLeft(ClientMillis arrived, int left) { return (arrived / 1000 + 1) * 1000 + (29 - left) * 1000 + 1; }

TEST(ClientGame, AChoiceReportsTheShownScorePlusThePointsItLocksIn)
{
    ClientGame game;
    game.OnQuestion(QuestionNumber(1), 500);
    // Answer 2 at 25 seconds left, then answer 3, the correct one, at 15 seconds left.
    ExpectScore(game.Choose(2, WhenLeft(500, 25)), {0, 2, 0, 4.501, 4.501});
    // A changed choice replaces its question's time in the total.
    ExpectScore(game.Choose(3, WhenLeft(500, 15)), {789, 3, 2, 14.501, 14.501});

    EXPECT_FALSE(game.Choose(3, WhenLeft(500, 14))) << "the chosen answer again sends nothing";
    game.AdvanceTo(31'000);
    EXPECT_FALSE(game.Open());
    EXPECT_EQ(game.ShownScore(), 789) << "the points locked in at the choice, not those left at the end";
    EXPECT_FALSE(game.Choose(1, 31'500)) << "no choice once the countdown has ended";

    // The next question of the game adds to the score; a wrong choice reports no points.
    game.OnQuestion(QuestionNumber(2, 4), 40'000);
    EXPECT_EQ(game.Choose(1, WhenLeft(40'000, 28))->score, 789);
    EXPECT_EQ(game.Choose(4, WhenLeft(40'000, 27))->score, 789 + 1000);
}

TEST(ClientGame, AnswerTimesAreTakenAsTheClientTakesThem)
{
    ClientGame game;
    // Arrival at 10.900 s and a choice at 12.100 s: 2 s and -800 ms apart.
    game.OnQuestion(QuestionNumber(1), 10'900);
    EXPECT_DOUBLE_EQ(game.Choose(1, 12'100)->lastAnswerTime, 2 + (100 - 900) * 0.001);

    // Question A: a choice at 4.25 s, changed at 6.5 s; question B: a choice at 3.0 s.
    ClientGame timed;
    timed.OnQuestion(QuestionNumber(1), 0);
    timed.Choose(1, 4'250);
    timed.Choose(2, 6'500);
    timed.OnQuestion(QuestionNumber(2), 40'000);
    const Score b = *timed.Choose(5, 43'000);
    EXPECT_DOUBLE_EQ(b.totalTime, 9.5);
    EXPECT_DOUBLE_EQ(b.lastAnswerTime, 3.0);
}

TEST(ClientGame, PeeksCostAHundredAndReportTheChoiceUnchanged)
{
    ClientGame game;
    ExpectScore(game.Peek(0), {-100, 0, 0, 0.0, 0.0});  // before the first question

    game.OnQuestion(QuestionNumber(2), 1'000);
    game.Choose(3, WhenLeft(1'000, 25));
    ExpectScore(game.Peek(WhenLeft(1'000, 24)), {-200 + 1000, 3, 3, 5.001, 5.001});
    game.AdvanceTo(40'000);
    EXPECT_EQ(game.ShownScore(), 800);

    game.OnQuestion(QuestionNumber(1), 45'000);
    EXPECT_EQ(game.ShownScore(), 0) << "question 1 starts a new game";
}

TEST(ClientGame, EarlyChoicesLockInWhatTheCountdownStillShows)
{
    ClientGame game;
    // Before the first step after the first question, nothing has been counted yet.
    game.OnQuestion(QuestionNumber(1), 100);
    EXPECT_EQ(game.Choose(3, 900)->score, 0);
    game.AdvanceTo(40'000);
    EXPECT_EQ(game.ShownScore(), 0);
    // After a full countdown the last value, 52, shows until the next question's first step.
    game.OnQuestion(QuestionNumber(2), 40'200);
    EXPECT_EQ(game.Choose(3, 40'900)->score, 52);
}

TEST(ClientGame, AChoiceStillOpenCarriesOverIntoTheNextQuestion)
{
    ClientGame game;
    game.OnQuestion(QuestionNumber(1, 3), 0);
    game.Choose(4, 5'000);  // wrong for this question, right for the next
    game.OnQuestion(QuestionNumber(2, 4), 10'000);
    EXPECT_EQ(game.Answer(), 4);
    EXPECT_FALSE(game.Choose(4, 12'000)) << "it is the chosen answer already";
    game.AdvanceTo(45'000);
    EXPECT_EQ(game.ShownScore(), 1000);
}

// Whatever the phase of the client's timer and whenever it answers, the server's rules
// accept every point the bot reports.
TEST(ClientGame, TheServerAcceptsEveryPointReported)
{
    for (ClientMillis arrived = 0; arrived < 1'000; arrived += 37) {
        for (ClientMillis after = 0; after < 30'000; after += 13) {
            ClientGame game;
            game.OnQuestion(QuestionNumber(1), 5'000);
            game.AdvanceTo(40'000);  // a full countdown before, so the left-over value is 52
            game.OnQuestion(QuestionNumber(2), 40'000 + arrived);
            const auto report = game.Choose(3, 40'000 + arrived + after);
            if (!report)
                continue;  // the countdown had ended
            ASSERT_LE(report->score, server::ScoreRules::MostPointsAt(report->lastAnswerTime))
                << "arrived at " << arrived << " ms, answered " << after << " ms later";
        }
    }
}

}  // namespace
