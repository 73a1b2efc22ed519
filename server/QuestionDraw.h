// Which questions a game asks, and in what order, from what the store knows of each one.
// It knows nothing of SQL, so that every store engine draws the same way:
// - a question sits out the draws after it was drawn (RestDraws), and the least recently
//   drawn come first, the never drawn before all others;
// - each game takes as evenly as it can from the five categories (three each of fifteen);
//   a category without a question that has sat out its rest leaves its place to the others,
//   and one too small to give its even share to every game gives each game its size over the
//   rest, in whole questions (two or three of 2.8), rather than three to a few games and then
//   none; a question approved without a category takes at most one place a game while the
//   categories can fill the others;
// - the game asks the easy ones first and the hard ones last, in random order within a
//   difficulty; a question answered by enough players is placed by its measured share right.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "server/QuestionBank.h"

namespace server {

// One question that the draw may take.
struct DrawCandidate {
    std::int64_t id = 0;
    std::string category;        // empty for a question approved without one
    std::int64_t lastDrawn = 0;  // the number of the draw that last took it; 0 for never
    Difficulty written = Difficulty::Medium;
    std::int64_t answered = 0;  // players who chose an answer to it
    std::int64_t right = 0;     // and of them, those who chose the right one
};

class QuestionDraw {
public:
    // From this many players who answered a question on, their share right places it:
    // at least kEasyShare easy, under kHardShare hard, medium between. A player who knows
    // nothing and guesses is right one time in five.
    static constexpr std::int64_t kMeasuredFrom = 50;
    static constexpr double kEasyShare = 0.70;
    static constexpr double kHardShare = 0.40;

    static Difficulty Placed(Difficulty written, std::int64_t answered, std::int64_t right);

    // How many draws a question sits out after being drawn, from a bank of `eligible`
    // questions and `count` a game: nine tenths of the draws the bank could last without
    // any repeat, and never so many that fewer than `count` questions are left to draw.
    static std::int64_t RestDraws(std::size_t eligible, int count);

    // The game's questions, as indexes into pool in the order they are asked; draw is the
    // number of this draw, one more than the last.
    static std::vector<std::size_t> Choose(const std::vector<DrawCandidate>& pool, std::int64_t draw, int count,
                                           std::mt19937_64& random);
};

}  // namespace server
