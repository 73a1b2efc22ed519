// How a computer opponent behaves like a person: how long it reads a question, how often it
// is right, when it changes its mind or peeks, what it tells about itself when it registers,
// and when it answers a message. Every draw comes from one seeded generator, so a seed
// replays the same behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"

namespace bot {

// One thing to do while a question is open, some client seconds after it arrived.
struct PlannedMove {
    enum class Kind { Choose, Peek };
    Kind kind;
    double atSeconds;
    int answer = 0;  // for Choose, 1..5
};

class Persona {
public:
    // accuracy: the share of questions whose last choice is the correct answer.
    Persona(std::uint64_t seed, double accuracy);

    // The moves for one question, in time order, all well before its countdown ends. The
    // last choice, if there is one, is the correct answer with the persona's accuracy.
    std::vector<PlannedMove> PlanQuestion(const wire::to_client::Question& question);

    // A registration with plausible profile fields.
    wire::to_server::NewPlayer Registration(const std::string& name, const std::string& password);

    // The short reply to a message from `sender`, if this one is answered: the first message
    // from each player always is, later ones now and then.
    std::optional<std::string> ReplyTo(const std::string& sender);
    // How long typing a reply takes, in client seconds.
    double TypingSeconds();

    // The pause before the attempt-th try (from 0) to reach a server that went away, in
    // client seconds: a few seconds, growing with each failure, with some jitter.
    double ReconnectPause(int attempt);

private:
    double Uniform(double low, double high);
    bool Chance(double probability);
    template <class Text, std::size_t N>
    const Text& Pick(const Text (&choices)[N]);

    std::mt19937_64 random_;
    double accuracy_;
    std::vector<std::string> answered_;  // players it has replied to
};

}  // namespace bot
