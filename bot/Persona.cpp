/*
 * Turns one seeded generator into a person's habits. PlanQuestion times a question's choices and
 * its peek, Registration fills a profile from fixed lists, and ReplyTo decides which chat messages
 * get a short answer. Every helper draws from random_, so the order of calls decides which number
 * each draw gets: the same seed with the same calls replays the same persona. answered_ is the
 * only state kept between calls.
 */
#include "bot/Persona.h"

#include <algorithm>
#include <cmath>

namespace bot {
namespace {

// Every move falls before this many seconds of the 30-second countdown, which ends 29.2 s
// or more after the question arrives.
constexpr double kLatestMove = 27.0;

// The skip is drawn first in PlanQuestion, and a skipped question returns before any other draw is
// made for it.
constexpr double kSkipChance = 0.04;    // lets a question pass
constexpr double kChangeChance = 0.15;  // chooses one answer, then another
constexpr double kPeekChance = 0.10;    // peeks after its first choice
// Drawn only for senders already in answered_. A player's first message needs no draw.
constexpr double kReplyChance = 0.4;    // answers a message after the first from a player

struct Place {
    const char* cityState;
    const char* country;
};
constexpr Place kPlaces[] = {{"Portland, OR", "USA"},   {"Austin, TX", "USA"},          {"Madison, WI", "USA"},
                             {"Toronto, ON", "Canada"}, {"Halifax, NS", "Canada"},      {"Leeds", "United Kingdom"},
                             {"Dublin", "Ireland"},     {"Brisbane, QLD", "Australia"}, {"Wellington", "New Zealand"},
                             {"Savannah, GA", "USA"}};
// "None." is listed twice, so Pick gives it a chance of 2 in 6, and each named team 1 in 6.
constexpr const char* kTeams[] = {"None.", "None.", "Quiz Wizards", "Trivia Newtons", "The Know-It-Alls", "Night Owls"};
constexpr const char* kLikes[] = {"crosswords", "old movies", "maps", "baseball", "history books", "board games"};
constexpr const char* kSexes[] = {"M", "F", "?"};
constexpr const char* kReplies[] = {"Hi!",
                                    "Hello there",
                                    "Good luck!",
                                    "gg",
                                    "Thanks!",
                                    ":-)",
                                    "Nice one",
                                    "That last one was hard",
                                    "Hi, good game so far",
                                    "Ha!"};

// Only the bytes A to Z change; every other byte, including those above 127, is kept as it is.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

Persona::Persona(std::uint64_t seed, double accuracy) : random_(seed), accuracy_(accuracy) {}

double Persona::Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

bool Persona::Chance(double probability) { return Uniform(0.0, 1.0) < probability; }

template <class Text, std::size_t N>
const Text& Persona::Pick(const Text (&choices)[N])
{
    // Each index from 0 to N-1 is equally likely, so a repeated entry is weighted by how often it
    // appears.
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
}

std::vector<PlannedMove> Persona::PlanQuestion(const wire::to_client::Question& question)
{
    using Kind = PlannedMove::Kind;
    if (Chance(kSkipChance))
        return {};

    // Reading grows with the text, at some 25 characters a second; thinking takes a few
    // seconds more, now and then many.
    std::size_t characters = question.question.size();
    // The reading time counts the characters of the question and of every answer text together.
    for (const std::string* answer : wire::Answers(question))
        characters += answer->size();
    // The base is 1.5 s plus 1 s per 25 characters, scaled by a log-normal factor with median 1.
    // For example, 100 characters give 5.5 s, and one standard deviation either way spans about
    // 4.1 to 7.4 s.
    const double reading =
        (1.5 + static_cast<double>(characters) / 25.0) * std::exp(std::normal_distribution<double>(0.0, 0.3)(random_));
    // Thinking has a mean of 4 s, with a long tail of slow questions.
    const double thinking = std::exponential_distribution<double>(1.0 / 4.0)(random_);
    // The first choice falls between 1.5 and 22 s. That leaves room for a change of at most 5 s
    // before kLatestMove.
    const double first = std::clamp(reading + thinking, 1.5, 22.0);

    // Draws from one fewer value and moves any draw at or above `answer` up by one. Every other
    // answer is equally likely, and `answer` itself never comes out. With answer 3 and five
    // answers, draws 1 to 4 become 1, 2, 4 and 5.
    const auto otherThan = [this](int answer) {
        int other = std::uniform_int_distribution<int>(1, wire::kAnswerCount - 1)(random_);
        return other >= answer ? other + 1 : other;
    };
    const int correct = question.correctAnswer;
    // A correctAnswer outside 1..kAnswerCount counts as unknown: the last choice is then uniform
    // over all answers, and accuracy_ plays no part.
    const bool known = correct >= 1 && correct <= wire::kAnswerCount;
    // Because && short-circuits, Chance(accuracy_) is drawn only when the correct answer is known.
    const int final = known && Chance(accuracy_) ? correct
                      : known                    ? otherThan(correct)
                                                 : std::uniform_int_distribution<int>(1, wire::kAnswerCount)(random_);

    std::vector<PlannedMove> moves;
    // A change of mind first chooses some answer other than the final one, then the final one 1.5
    // to 5 s later, capped at kLatestMove.
    if (Chance(kChangeChance)) {
        moves.push_back({Kind::Choose, first, otherThan(final)});
        moves.push_back({Kind::Choose, std::min(first + Uniform(1.5, 5.0), kLatestMove), final});
    } else {
        moves.push_back({Kind::Choose, first, final});
    }
    // The peek comes 0.8 to 2.5 s after the first choice. With a change, it can fall before or
    // after the second choice.
    if (Chance(kPeekChance))
        moves.push_back({Kind::Peek, std::min(first + Uniform(0.8, 2.5), kLatestMove)});
    // Both capped times can equal kLatestMove. The stable sort then keeps the choice ahead of the
    // peek, in the order they were pushed.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const PlannedMove& a, const PlannedMove& b) { return a.atSeconds < b.atSeconds; });
    return moves;
}

wire::to_server::NewPlayer Persona::Registration(const std::string& name, const std::string& password)
{
    const Place& place = Pick(kPlaces);
    wire::to_server::NewPlayer form;
    form.loginName = name;
    form.password = password;
    form.cleanName = name;
    form.cityState = place.cityState;
    form.country = place.country;
    // Half the registrations give "None." as the address. The rest build one from the lowercased
    // name.
    form.email = Chance(0.5) ? "None." : Lower(name) + "@example.com";
    form.team = Pick(kTeams);
    form.info = std::string("Computer opponent. Likes ") + Pick(kLikes) + ".";
    form.sex = Pick(kSexes);
    // The age bounds are inclusive: 18 to 70.
    form.age = std::uniform_int_distribution<std::int32_t>(18, 70)(random_);
    return form;
}

std::optional<std::string> Persona::ReplyTo(const std::string& sender)
{
    // Sender names are compared exactly, so names that differ only in case count as different
    // players.
    const bool first = std::find(answered_.begin(), answered_.end(), sender) == answered_.end();
    if (!first && !Chance(kReplyChance))
        return std::nullopt;
    // Only a first-time sender is recorded, so answered_ holds each name once.
    if (first)
        answered_.push_back(sender);
    return Pick(kReplies);
}

double Persona::TypingSeconds() { return Uniform(2.0, 6.0); }

// The pause doubles from 5 s with each attempt, reaching 5, 10, 20 and 40 s, and is capped at 60 s
// from attempt 4 on. It is then scaled by 0.8 to 1.2, so attempt 0 waits 4 to 6 s and the cap 48
// to 72 s.
double Persona::ReconnectPause(int attempt) { return std::min(5.0 * std::pow(2.0, attempt), 60.0) * Uniform(0.8, 1.2); }

}  // namespace bot
