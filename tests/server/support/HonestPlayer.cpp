#include "tests/server/support/HonestPlayer.h"

#include <cmath>

namespace server_test {

int PointsLeft(int secondsLeft)
{
    static const int kTable[] = {52,  105, 157, 210, 263, 315, 368, 421, 473, 526,
                                 578, 631, 684, 736, 789, 842, 894, 947, 1000};
    return secondsLeft >= 19 ? 1000 : kTable[secondsLeft - 1];
}

HonestPlayer::HonestPlayer(const std::string& name) : name(name), client_(std::make_unique<WireClient>())
{
    client_->Register({name, "pw-" + name});
}

void HonestPlayer::Reconnect()
{
    client_ = std::make_unique<WireClient>();
    client_->Login(name, "pw-" + name);
    score = peekCost = answer = answerPoints = 0;
    totalTime = lastTime = 0.0;
}

void HonestPlayer::OnQuestion(const wire::to_client::Question& question)
{
    Settle();
    correct = question.correctAnswer;
    number = question.questionNumber;
    if (number == 1)
        score = peekCost = 0;
    lastTime = 0.0;
}

void HonestPlayer::Settle()
{
    if (answer != 0 && answer == correct)
        score += answerPoints;
    settledAnswer = answer;
    answer = answerPoints = 0;
}

void HonestPlayer::Choose(bool right, double seconds)
{
    const int choice = right ? correct : correct % 5 + 1;
    const int points = PointsLeft(30 - (static_cast<int>(std::floor(seconds - 0.2)) + 1));
    totalTime = totalTime - lastTime;
    lastTime = seconds;
    totalTime = lastTime + totalTime;
    client_->Send(wire::to_server::Score{score - peekCost + (choice == correct ? points : 0), choice, answer, totalTime,
                                         lastTime});
    answer = choice;
    answerPoints = points;
}

wire::to_client::RecPeek HonestPlayer::Peek()
{
    peekCost += 100;
    client_->Send(wire::to_server::Score{score - peekCost + (answer == correct ? answerPoints : 0), answer, answer,
                                         totalTime, lastTime});
    client_->Send(wire::to_server::Peek{});
    return client_->Await<wire::to_client::RecPeek>();
}

}  // namespace server_test
