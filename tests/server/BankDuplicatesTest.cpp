// No two questions of the built-in bank ask the same fact; and the check that says so finds
// rephrasings planted among the bank's questions, while it lets pass questions that look
// alike but ask different facts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include "server/QuestionBank.h"
#include "tests/server/NearDuplicates.h"

namespace {

using server_test::NearDuplicates;

std::vector<server::BankQuestion> TheBank()
{
    std::ifstream file(std::string(VANTIX_SOURCE_DIR) + "/data/questions.tsv", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return server::QuestionBank::Parse(text.str()).questions;
}

std::string Shown(const server::BankQuestion& question) { return question.question + " -> " + question.correct; }

TEST(BankDuplicates, NoTwoQuestionsOfTheBankAskTheSameFact)
{
    const auto bank = TheBank();
    ASSERT_FALSE(bank.empty());
    for (const auto& pair : NearDuplicates::Find(bank)) {
        const auto& a = bank[pair.first];
        const auto& b = bank[pair.second];
        ADD_FAILURE() << "data/questions.tsv:" << a.line << " and :" << b.line << " ask the same fact, " << pair.reason
                      << "\n  " << Shown(a) << "\n  " << Shown(b);
    }
}

struct Pair {
    server::BankQuestion a;
    server::BankQuestion b;
};

server::BankQuestion Question(const char* category, const char* question, const char* correct)
{
    return {category, question, correct, {"Wrong 1", "Wrong 2", "Wrong 3", "Wrong 4"}};
}

// One fact twice: the same words, other words, from the other side.
const Pair kRephrased[] = {
    {Question("HIS", "In which year did the Berlin Wall fall?", "1989"),
     Question("HIS", "In which year did the Berlin wall fall", "1989")},
    {Question("GEO", "What is the capital city of Australia?", "Canberra"),
     Question("GEO", "Which city is the seat of Australia's federal government?", "Canberra")},
    {Question("GEO", "What is the capital of Peru?", "Lima"),
     Question("GEO", "Lima is the capital of which country?", "Peru")},
    {Question("HIS", "Who was the first President of the United States?", "George Washington"),
     Question("HIS", "George Washington was the first to hold which office in the United States?", "President")},
    {Question("HIS", "Who painted the Mona Lisa?", "Leonardo da Vinci"),
     Question("HIS", "The Mona Lisa is the work of which painter?", "Leonardo da Vinci")},
    {Question("SPO", "Which country won the first FIFA World Cup, in 1930?", "Uruguay"),
     Question("SPO", "The 1930 World Cup, the first ever, was won by which nation?", "Uruguay")},
    {Question("GEO", "Which river flows through Cairo?", "Nile"),
     Question("HIS", "Cairo stands on the banks of which river?", "Nile")},
    {Question("BUS", "Who founded the Ford Motor Company?", "Henry Ford"),
     Question("BUS", "Which man set up Ford Motor Company in 1903?", "Henry Ford")},
    {Question("HIS", "Which ocean liner sank on her maiden voyage in 1912?", "Titanic"),
     Question("HIS", "What was the name of the ship that sank after hitting an iceberg in April 1912?", "Titanic")},
    {Question("MOV", "Who played Rick Blaine in \"Casablanca\" (1942)?", "Humphrey Bogart"),
     Question("MOV", "In \"Casablanca\" (1942), which actor took the role of Rick Blaine?", "Humphrey Bogart")},
    {Question("MOV", "Who directed \"Vertigo\" (1958)?", "Alfred Hitchcock"),
     Question("MOV", "Which 1958 thriller with James Stewart was directed by Alfred Hitchcock?", "Vertigo")},
    {Question("BUS", "Which company makes the iPhone?", "Apple"),
     Question("BUS", "The iPhone is sold by which technology company?", "Apple")},
};

// Two facts that look alike: the same answer about other things, the same thing with other
// answers.
const Pair kDistinct[] = {
    {Question("GEO", "Which river flows through Budapest?", "Danube"),
     Question("GEO", "Which river flows through Vienna?", "Danube")},
    {Question("SPO", "Which country won the 1982 FIFA World Cup?", "Italy"),
     Question("SPO", "Which country won the 2006 FIFA World Cup?", "Italy")},
    {Question("SPO", "Which city hosted the 1964 Summer Olympics?", "Tokyo"),
     Question("SPO", "Which city hosted the 2020 Summer Olympics, held in 2021?", "Tokyo")},
    {Question("MOV", "In \"Gone with the Wind\" (1939), who played Rhett Butler?", "Clark Gable"),
     Question("MOV", "In \"Gone with the Wind\" (1939), who played Ashley Wilkes?", "Leslie Howard")},
    {Question("MOV", "Who directed \"Jaws\" (1975)?", "Steven Spielberg"),
     Question("MOV", "In which year was \"Jaws\" released?", "1975")},
    {Question("GEO", "Which country has the longest coastline in the world?", "Canada"),
     Question("HIS", "Which country became a confederation in 1867?", "Canada")},
    {Question("MOV", "Who directed \"Titanic\" (1997)?", "James Cameron"),
     Question("MOV", "Who directed \"The Terminator\" (1984)?", "James Cameron")},
    {Question("BUS", "Which company was founded by Bill Gates and Paul Allen?", "Microsoft"),
     Question("BUS", "Which company makes the Windows operating system?", "Microsoft")},
    {Question("GEO", "What is the capital of Turkey?", "Ankara"),
     Question("GEO", "What is the largest city in Turkey?", "Istanbul")},
    {Question("HIS", "In which year was the Eiffel Tower completed?", "1889"),
     Question("HIS", "In which year did work on the Eiffel Tower begin?", "1887")},
    {Question("SPO", "Which country hosted the 1966 FIFA World Cup?", "England"),
     Question("SPO", "Which country hosted the 2006 FIFA World Cup?", "Germany")},
    {Question("HIS", "Which US state was bought from Russia in 1867?", "Alaska"),
     Question("GEO", "Which is the largest US state by area?", "Alaska")},
    {Question("SPO", "In golf, what is a score of one under par on a hole called?", "Birdie"),
     Question("SPO", "In golf, what is a score of one over par on a hole called?", "Bogey")},
};

// The planted pairs, among the bank's questions so that words are as rare as they are there:
// the check finds each rephrasing, and no other pair of planted questions. (A planted question
// may well ask a fact the bank asks too; such pairs are the bank test's business.)
TEST(BankDuplicates, FindsRephrasingsPlantedInTheBankAndLetsLookalikesPass)
{
    auto questions = TheBank();
    const std::size_t first = questions.size();
    for (const std::span<const Pair> pairs : {std::span<const Pair>(kRephrased), std::span<const Pair>(kDistinct)})
        for (const Pair& pair : pairs) {
            questions.push_back(pair.a);
            questions.push_back(pair.b);
        }
    std::set<std::size_t> found;  // planted pairs, by number
    for (const auto& pair : NearDuplicates::Find(questions)) {
        if (pair.first < first || pair.second < first)
            continue;
        const std::size_t a = (pair.first - first) / 2, b = (pair.second - first) / 2;
        if (a == b && a < std::size(kRephrased))
            found.insert(a);
        else
            ADD_FAILURE() << "found a pair that asks different facts, " << pair.reason << "\n  "
                          << Shown(questions[pair.first]) << "\n  " << Shown(questions[pair.second]);
    }
    for (std::size_t i = 0; i < std::size(kRephrased); ++i)
        EXPECT_TRUE(found.count(i)) << "missed\n  " << Shown(kRephrased[i].a) << "\n  " << Shown(kRephrased[i].b);
}

}  // namespace
