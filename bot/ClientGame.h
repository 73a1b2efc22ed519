// The game state that the real client keeps between server messages, and the "SCORE"
// reports it makes from it, followed rule for rule: the server checks every report against
// what a real client could have shown, so a bot that reports anything else loses points.
#pragma once

#include <cstdint>
#include <optional>

#include "wire/MessageCatalogue.h"

namespace bot {

// Milliseconds on the client's clock since its window opened. The client's 200 ms timer
// starts then, and every fifth tick is a countdown step, so steps fall on whole seconds.
using ClientMillis = std::int64_t;

class ClientGame {
public:
    static constexpr int kCountdownSeconds = wire::kQuestionSeconds;
    static constexpr int kPeekCost = wire::kPeekCost;

    // Runs every countdown step due by `now`, with the settlement at the last one.
    void AdvanceTo(ClientMillis now);

    void OnQuestion(const wire::to_client::Question& question, ClientMillis now);
    // The report of choosing `answer`; none while no question is open or when it is the
    // answer chosen already.
    std::optional<wire::to_server::Score> Choose(int answer, ClientMillis now);
    // The report that goes before a "PEEK"; a peek costs 100 points at any time.
    wire::to_server::Score Peek(ClientMillis now);

    bool Open() const { return timeLeft_ > 0; }
    int Correct() const { return correct_; }
    int Answer() const { return answer_; }
    int QuestionNumber() const { return questionNumber_; }
    int PointsLeft() const { return pointsLeft_; }
    // The score the client shows: this game's settled points less its peeks.
    int ShownScore() const { return score_ - peekCost_; }

private:
    void Step();
    void Settle();

    ClientMillis nextStep_ = 1000;  // the time of the next countdown step
    int timeLeft_ = 0;
    int pointsLeft_ = 0;
    int answer_ = 0;
    int answerPoints_ = 0;
    int correct_ = 0;
    int score_ = 0;
    int questionNumber_ = 0;
    int peekCost_ = 0;
    ClientMillis questionStart_ = 0;
    double totalTime_ = 0.0;
    double lastAnswerTime_ = 0.0;
};

}  // namespace bot
