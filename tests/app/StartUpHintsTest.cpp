// The hints of the first two questions after the program starts, as the screen shows them.
// The generator is the run-time library's and nothing seeds it, so every run names the same
// answers; this program holds this test alone, so that it finds the generator where a start
// leaves it.
#include <gtest/gtest.h>

#include "app/GameDlg.h"
#include "tests/support/GameSession.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;

TEST(StartUpHints, TheFirstTwoQuestionsRevealTheSentencesTheGeneratorPicks)
{
    GameSession session;
    ASSERT_TRUE(session.Play([&] {
        const int L = session.L();
        const QRect hintLine(L, 16 * L, 450 - L, L);
        const auto ask = [&](const std::string& question, int correct) {
            const std::string bytes = wire::Encode(
                wire::to_client::Question{question, "Paris", "42", "Lyon", "Nice", "Toulouse", correct, 1, "GEO"});
            ASSERT_TRUE(session.Deliver(bytes, [&] { return session.Window().m_strQuestion == question; }));
        };
        const struct {
            int seconds;  // run before the check
            const char* shown;
        } first[] = {{1, "nswer."}, {9, "correct answer."}, {10, "42 is the correct answer."}},
          second[] = {{1, "be correct."}, {9, "se would be correct."}, {15, "You wish Toulouse would be correct."}};

        // The first two draws, 41 and 18467, name answer 2 in the second phrasing; "42" is
        // right, and so short that the sentence is whole from 10 seconds left.
        ask("First?", 2);
        for (const auto& moment : first) {
            session.Seconds(moment.seconds);
            EXPECT_TRUE(session.Shows(moment.shown, hintLine, Qt::black)) << moment.shown;
        }
        session.Seconds(10);

        // The next two name answer 5 in the first phrasing; "Toulouse" is wrong, and the
        // sentence is whole only at 5 seconds left, the last second it shows.
        ask("Second?", 3);
        for (const auto& moment : second) {
            session.Seconds(moment.seconds);
            EXPECT_TRUE(session.Shows(moment.shown, hintLine, Qt::black)) << moment.shown;
        }
        session.Seconds(1);
        EXPECT_TRUE(session.Lacks(hintLine, Qt::black)) << "nothing for the last four seconds";
    }));
}

}  // namespace
