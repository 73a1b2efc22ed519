// Finds the questions of a bank that ask the same fact twice, in the same words or in others:
// - the same text once case, punctuation and small words are set aside;
// - the same right answer (the same words) and a shared subject: a name (a capitalised word
//   or a number) of the question that few questions of the bank share (at most 2% of them,
//   or 8), or most of the question's words;
// - the same words, question and answer together, most of their weight shared (0.5 or more of
//   the union, each word weighted by how rare it is in the bank), which also finds a fact
//   asked from the other side ("capital of Peru" and "Lima is the capital of which country").
// Two questions that each name something the other does not (another year, city, film or
// answer) ask different facts and are never a pair: "the 1982 World Cup" and "the 2006 World
// Cup", "the river through Budapest" and "the river through Vienna". An answer written two
// ways ("Leonardo", "Leonardo da Vinci") is two answers: such a pair is found only when most of
// its words are shared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/QuestionBank.h"

namespace server_test {

struct DuplicatePair {
    std::size_t first;  // indexes into the bank, first < second
    std::size_t second;
    std::string reason;
};

class NearDuplicates {
public:
    static std::vector<DuplicatePair> Find(const std::vector<server::BankQuestion>& bank);
};

}  // namespace server_test
