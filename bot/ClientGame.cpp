#include "bot/ClientGame.h"

namespace bot {
namespace {

constexpr ClientMillis kStep = 1000;

}  // namespace

void ClientGame::AdvanceTo(ClientMillis now)
{
    while (nextStep_ <= now && timeLeft_ > 0) {
        Step();
        nextStep_ += kStep;
    }
    if (nextStep_ <= now)  // an idle countdown changes nothing: skip to the next step after now
        nextStep_ = (now / kStep + 1) * kStep;
}

void ClientGame::Step()
{
    const int t = --timeLeft_;
    if (t == 0)
        Settle();
    else
        pointsLeft_ = wire::PointsLeft(t);  // the last value stays when the countdown ends
}

void ClientGame::Settle()
{
    if (answer_ == correct_)
        score_ += answerPoints_;
    answer_ = 0;
    answerPoints_ = 0;
}

void ClientGame::OnQuestion(const wire::to_client::Question& question, ClientMillis now)
{
    AdvanceTo(now);
    questionStart_ = now;
    lastAnswerTime_ = 0.0;
    timeLeft_ = kCountdownSeconds;
    correct_ = question.correctAnswer;
    questionNumber_ = question.questionNumber;
    if (questionNumber_ == 1)
        score_ = peekCost_ = 0;
    // A choice still open from an earlier question carries over, as on the client.
}

std::optional<wire::to_server::Score> ClientGame::Choose(int answer, ClientMillis now)
{
    AdvanceTo(now);
    if (!Open() || answer == answer_)
        return std::nullopt;
    // Times as the client takes them: whole seconds and milliseconds apart, in that order.
    const auto seconds = [](ClientMillis t) { return static_cast<int>(t / 1000); };
    const auto millis = [](ClientMillis t) { return static_cast<int>(t % 1000); };
    totalTime_ = totalTime_ - lastAnswerTime_;
    lastAnswerTime_ =
        static_cast<double>(seconds(now) - seconds(questionStart_)) + (millis(now) - millis(questionStart_)) * 0.001;
    totalTime_ = lastAnswerTime_ + totalTime_;
    const wire::to_server::Score report{score_ - peekCost_ + (answer == correct_ ? pointsLeft_ : 0), answer, answer_,
                                        totalTime_, lastAnswerTime_};
    answer_ = answer;
    answerPoints_ = pointsLeft_;
    return report;
}

wire::to_server::Score ClientGame::Peek(ClientMillis now)
{
    AdvanceTo(now);
    peekCost_ += kPeekCost;
    return {score_ - peekCost_ + (answer_ == correct_ ? answerPoints_ : 0), answer_, answer_, totalTime_,
            lastAnswerTime_};
}

}  // namespace bot
