// Small fixtures shared by the server's tests: a question bank, a store that holds one, and
// the options of a fast game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/support/TestStore.h"

namespace server_test {

// A bank of `count` questions, "Question N?" with the correct answer "Right N", over the
// five categories in turn; with marks, question N takes the difficulty mark
// marks[(N - 1) % size] as its eighth field.
std::string FixtureBank(int count, std::string_view marks = {});

// Writes text to a file.
void WriteFile(const std::string& path, const std::string& text);

// Fills the store with the fixture bank of `questions` questions.
void PrepareStore(const TestStore& store, int questions);

// Options that run a game in a few seconds on the store.
std::vector<std::string> FastGame(const TestStore& store, int questions);

}  // namespace server_test
