// A test's player that keeps its score as the real client does, with its countdown stepping
// 0.2 s after each question arrives, and reports it the same way.
#pragma once

#include <memory>
#include <string>

#include "tests/server/support/WireClient.h"

namespace server_test {

// The client's points with so many seconds left, 1..30.
int PointsLeft(int secondsLeft);

class HonestPlayer {
public:
    // Registers the name (through the server or balancer on port 2 of 127.0.0.1).
    explicit HonestPlayer(const std::string& name);

    WireClient& client() { return *client_; }
    // Logs in again on a new connection, as a person who starts the client again: its own
    // score starts afresh, whatever the server kept.
    void Reconnect();

    void OnQuestion(const wire::to_client::Question& question);
    void Settle();
    // Chooses the right answer or a wrong one, as if after `seconds` of the countdown.
    void Choose(bool right, double seconds);
    wire::to_client::RecPeek Peek();
    int Shown() const { return score - peekCost; }

    std::string name;
    int correct = 0, number = 0, answer = 0, answerPoints = 0, settledAnswer = 0, score = 0, peekCost = 0;
    double totalTime = 0.0, lastTime = 0.0;

private:
    std::unique_ptr<WireClient> client_;
};

}  // namespace server_test
