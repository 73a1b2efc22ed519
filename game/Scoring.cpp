/*
 * Pure functions that settle a question and compute the score and times a report carries; none of
 * them keeps state.
 */
#include "game/Scoring.h"

namespace game {

Outcome Settle(int answer, int correct)
{
    if (answer == correct)
        return Outcome::Right;
    // Answer 0 means no choice. Equality is checked first, so a correct value of 0 with no choice
    // settles as Right.
    return answer != 0 ? Outcome::Wrong : Outcome::Unanswered;
}

const char* OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Right:
        return "You got it right!";
    case Outcome::Wrong:
        return "Sorry, you were wrong!";
    case Outcome::Unanswered:
        break;
    }
    return "You didn't answer!";
}

std::int32_t ReportedScore(std::int32_t score, std::int32_t peekCost, std::int32_t lockedIn, bool right)
{
    // Wide arithmetic, wrapped into the field as the wire carries it.
    return static_cast<std::int32_t>(std::int64_t{score} - peekCost + (right ? lockedIn : 0));
}

double SecondsBetween(std::int64_t fromSeconds, int fromMillis, std::int64_t toSeconds, int toMillis)
{
    // The seconds and milliseconds are subtracted separately: from 10 s 900 ms to 12 s 100 ms
    // gives 2 + (-800 × 0.001) = 1.2 s.
    return static_cast<double>(toSeconds - fromSeconds) + (toMillis - fromMillis) * 0.001;
}

AnswerTimes ChooseAt(AnswerTimes times, double seconds)
{
    // others is the time summed over earlier questions. For example, total 12 and last 3 with a
    // new choice at 5 give total 14 and last 5.
    const double others = times.total - times.last;
    return {seconds + others, seconds};
}

}  // namespace game
