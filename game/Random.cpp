/*
 * Emulates the runtime's linear congruential rand. g_state is the one shared state, and srand
 * resets it.
 */
#include "game/Random.h"

#include <cstdint>

namespace game {
namespace {

std::uint32_t g_state = 1;

}  // namespace

int rand()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { g_state = seed; }

}  // namespace game
