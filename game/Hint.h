#pragma once

#include <cstddef>
#include <string>

// The hint line: a sentence that names one answer and says truthfully whether it is right,
// revealed from its end during the countdown.
namespace game {

struct HintChoice {
    int named;     // the answer the sentence names, 1 to 5
    int phrasing;  // 0: the first phrasing of its case; 1 to 4: the second
};

// What the two draws of a question choose, in the order they are drawn.
HintChoice ChooseHint(int firstDraw, int secondDraw);

// The sentence naming `answer`, right or wrong, in the chosen phrasing.
std::string HintSentence(const std::string& answer, bool right, int phrasing);

// How many characters from the end of a sentence of `length` characters are shown with
// secondsLeft seconds left; none for the last four seconds and when no question is open.
std::size_t RevealCount(std::size_t length, int secondsLeft);

}  // namespace game
