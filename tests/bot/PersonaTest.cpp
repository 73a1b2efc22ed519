/*
 * Tests bot::Persona through its public calls: the timed moves PlanQuestion returns for a
 * question, the form Registration fills in, and whether ReplyTo answers a chat message. Play
 * drives one persona with seed 42 over many questions. It checks the timing and answer rules of
 * each plan as it goes and counts the outcomes in a Tally, which the first test then bounds. The
 * other tests compare personas built with equal and different seeds, check the registration fields
 * across seeds, and measure the reply rate.
 */
#include <gtest/gtest.h>

#include <set>

#include "bot/Persona.h"

namespace {

using bot::PlannedMove;
using Kind = PlannedMove::Kind;

// Only the index of the correct answer changes between calls; the text and the five answers stay
// fixed, so plans differ only through the persona's own state.
wire::to_client::Question SomeQuestion(int correct)
{
    return {"Which river flows through Vienna?", "Danube", "Rhine", "Elbe", "Oder", "Po", correct, 1, "GEO"};
}

struct Tally {
    int questions = 0, skipped = 0, right = 0, changed = 0, peeked = 0;
};

// The correct answer cycles 1, 2, 3, 4, 5, 1, …, so i = 7 gives 3. `last` stays 0 when a plan
// chooses nothing, and since `correct` is at least 1, a skipped question never counts as right.
Tally Play(double accuracy, int questions)
{
    bot::Persona persona(42, accuracy);
    Tally tally;
    for (int i = 0; i < questions; ++i) {
        const int correct = i % 5 + 1;
        const auto moves = persona.PlanQuestion(SomeQuestion(correct));
        ++tally.questions;
        int choices = 0, last = 0;
        double previous = 0.0;
        for (const PlannedMove& move : moves) {
            EXPECT_GE(move.atSeconds, 1.5);
            EXPECT_LE(move.atSeconds, 27.0) << "every move falls well before the countdown ends";
            EXPECT_GE(move.atSeconds, previous) << "moves come in time order";
            previous = move.atSeconds;
            if (move.kind == Kind::Peek) {
                ++tally.peeked;
                EXPECT_GT(choices, 0) << "a peek follows a choice";
                continue;
            }
            EXPECT_GE(move.answer, 1);
            EXPECT_LE(move.answer, 5);
            // The first choice is compared against 0 and so always passes; each later choice must
            // differ from the one just before it.
            EXPECT_NE(move.answer, last) << "a change of mind is another answer";
            last = move.answer;
            ++choices;
        }
        // Exactly two choices counts as one change of mind; a plan with three or more choices
        // counts as neither skipped nor changed.
        tally.skipped += choices == 0;
        tally.changed += choices == 2;
        tally.right += last == correct;
    }
    return tally;
}

TEST(Persona, TheLastChoiceIsRightAsOftenAsTheAccuracySays)
{
    for (const double accuracy : {0.0, 0.3, 0.7, 1.0}) {
        const Tally tally = Play(accuracy, 2000);
        const int answered = tally.questions - tally.skipped;
        // Skipped questions are left out of the denominator, so accuracy 0.0 needs almost no right
        // answers among about 1,900 answered questions, and 1.0 needs almost all of them right.
        EXPECT_NEAR(static_cast<double>(tally.right) / answered, accuracy, 0.04) << accuracy;
        // Now and then a question passes, a mind changes, a peek is bought.
        EXPECT_GT(tally.skipped, 0);
        // Out of 2000 questions: fewer than 10% skipped, 7.5% to 22.5% changed, and 5% to 15% with
        // a peek.
        EXPECT_LT(tally.skipped, 200);
        EXPECT_GT(tally.changed, 150);
        EXPECT_LT(tally.changed, 450);
        EXPECT_GT(tally.peeked, 100);
        EXPECT_LT(tally.peeked, 300);
    }
}

TEST(Persona, ASeedReplaysTheSameBehaviour)
{
    // `first` and `second` share seed 7 and must plan identically call after call; `other` (seed
    // 8) only needs to differ once in 20 questions.
    bot::Persona first(7, 0.5), second(7, 0.5), other(8, 0.5);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        const auto a = first.PlanQuestion(SomeQuestion(2));
        const auto b = second.PlanQuestion(SomeQuestion(2));
        const auto c = other.PlanQuestion(SomeQuestion(2));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].answer, b[k].answer);
            EXPECT_EQ(a[k].atSeconds, b[k].atSeconds);
        }
        // For `other`, only the plan length or the time of the first move counts as a difference;
        // its answers are not compared.
        differs = differs || a.size() != c.size() || (!a.empty() && a[0].atSeconds != c[0].atSeconds);
    }
    EXPECT_TRUE(differs);
}

TEST(Persona, RegistersWithAPlausibleProfile)
{
    std::set<std::string> places;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        bot::Persona persona(seed, 0.5);
        // Login name, password and clean name come straight from the arguments at every seed; more
        // than three distinct cityState values over 30 seeds show that the profile depends on the
        // seed.
        const auto form = persona.Registration("Robo", "secret");
        EXPECT_EQ(form.loginName, "Robo");
        EXPECT_EQ(form.password, "secret");
        EXPECT_EQ(form.cleanName, "Robo");
        for (const std::string* field : {&form.cityState, &form.country, &form.email, &form.team, &form.info})
            EXPECT_FALSE(field->empty()) << "an empty field goes as \"None.\"";
        EXPECT_TRUE(form.email == "None." || form.email == "robo@example.com") << form.email;
        EXPECT_TRUE(form.sex == "M" || form.sex == "F" || form.sex == "?") << form.sex;
        EXPECT_GE(form.age, 18);
        EXPECT_LE(form.age, 70);
        places.insert(form.cityState);
    }
    EXPECT_GT(places.size(), 3u);
}

TEST(Persona, AnswersTheFirstMessageOfEachPlayerAndLaterOnesNowAndThen)
{
    bot::Persona persona(3, 0.5);
    // The first message from each name is always answered; after that, 100 more from "ann" must
    // get between 21 and 59 replies.
    EXPECT_TRUE(persona.ReplyTo("ann"));
    EXPECT_TRUE(persona.ReplyTo("bob"));
    int answered = 0;
    for (int i = 0; i < 100; ++i)
        answered += persona.ReplyTo("ann").has_value();
    EXPECT_GT(answered, 20);
    EXPECT_LT(answered, 60);
}

}  // namespace
