#pragma once

#include <cstdint>

// The player's side of the score: the settlement of a question, the score each "SCORE"
// reports, and the answer times it carries.
namespace game {

// The countdown steps one second every fifth 200 ms tick.
inline constexpr int kTicksPerSecond = 5;

enum class Outcome { Right, Wrong, Unanswered };

// The result of a question settled with this choice (0: none) and correct answer.
Outcome Settle(int answer, int correct);
// The status line that tells it.
const char* OutcomeText(Outcome outcome);

// The score a "SCORE" reports: the score shown (the game's points less its peeks) and the
// points locked in when the choice they belong to is right.
std::int32_t ReportedScore(std::int32_t score, std::int32_t peekCost, std::int32_t lockedIn, bool right);

// Seconds from one wall-clock reading to a later one, each in whole seconds and
// milliseconds: the differences are taken apart, and the milliseconds may subtract.
double SecondsBetween(std::int64_t fromSeconds, int fromMillis, std::int64_t toSeconds, int toMillis);

// The answer times of a game: the sum over its questions of each latest choice's time, and
// the time of the current question's latest choice.
struct AnswerTimes {
    double total = 0.0;
    double last = 0.0;
};
// A new choice at `seconds` replaces its question's earlier time in the sum.
AnswerTimes ChooseAt(AnswerTimes times, double seconds);

}  // namespace game
