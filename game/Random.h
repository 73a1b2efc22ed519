#pragma once

// The run-time library's pseudo-random generator, which picks the hints: its state starts
// at 1, each call sets state := state * 214013 + 2531011 (mod 2^32) and returns bits 16 to 30
// of the new state, 0 to 32767. Nothing seeds it, so every run draws the same sequence,
// beginning 41, 18467.
namespace game {

int rand();
// Starts the sequence again from `seed` (1 is where every run starts).
void srand(unsigned seed);

}  // namespace game
