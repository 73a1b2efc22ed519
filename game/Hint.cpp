#include "game/Hint.h"

#include <algorithm>

#include "wire/Protocol.h"

namespace game {
namespace {

// A sentence this short is whole well before the end; a longer one only at the last second shown.
constexpr std::size_t kShortSentence = 25;
constexpr int kLastSecondShown = 5;

}  // namespace

HintChoice ChooseHint(int firstDraw, int secondDraw) { return {firstDraw % wire::kAnswerCount + 1, secondDraw % 5}; }

std::string HintSentence(const std::string& answer, bool right, int phrasing)
{
    if (right)
        return phrasing == 0 ? "Answering " + answer + " would be correct." : answer + " is the correct answer.";
    return phrasing == 0 ? "You wish " + answer + " would be correct." : answer + " is the correct answer, not!";
}

std::size_t RevealCount(std::size_t length, int secondsLeft)
{
    if (secondsLeft < kLastSecondShown)
        return 0;
    const long long n = static_cast<long long>(length);
    const long long shown = n <= static_cast<long long>(kShortSentence) ? 35 - secondsLeft : n - secondsLeft + 5;
    return static_cast<std::size_t>(std::clamp(shown, 0LL, n));
}

}  // namespace game
