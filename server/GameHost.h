// Runs games one after another while anybody is logged in: draws the game's questions on the
// store's writer thread, sends each question, takes the players' choices, settles the question
// when its time (and the network's allowance) is up, sends the next after the pause, and after
// the last question commits the game's results and each question's figures, then names the
// winner. While the store does not answer, no game starts, and the results of a game that ends
// wait to be written (the winner is named at once then).
#pragma once

#include <asio.hpp>

#include <random>
#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"
#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/GameTable.h"
#include "server/HallOfFame.h"
#include "server/Metrics.h"
#include "server/QuestionRound.h"
#include "server/ScoreRules.h"
#include "server/ServeSettings.h"
#include "server/Session.h"
#include "server/ThreadMessages.h"

namespace server {

class GameHost {
public:
    GameHost(asio::io_context& loop, const ServeSettings& timing, BackgroundWork& work, HallOfFame& hall, EventLog& log,
             Outbox& outbox, Metrics& metrics);

    // A player who has logged in; it is sent the next question that goes out.
    void Join(Session& session);
    void Leave(Session& session);

    void OnScore(Session& session, const wire::to_server::Score& score);
    void OnPeek(Session& session);
    void SendTopTen(Session& session);

    void Stop();

private:
    enum class Phase { Idle, Waiting, Drawing, Playing, Recording };

    void StartGameIn(double seconds);
    void StartGame();
    void Play(std::vector<StoredQuestion> questions);
    void SendQuestion();
    void Settle();
    void FinishGame();
    // After a draw that gave nothing: the next try after a pause, which it returns.
    double DrawAgainLater();
    void NextGame();
    void RankTopTen();
    // To every player, once to each I/O thread.
    void Broadcast(std::string bytes);
    // The question as it goes out, its answers shuffled.
    wire::to_client::Question Prepare(const StoredQuestion& stored, int number);

    asio::steady_timer timer_;
    const ServeSettings& timing_;
    ScoreRules rules_;
    BackgroundWork& work_;
    HallOfFame& hall_;
    EventLog& log_;
    Outbox& outbox_;
    Metrics& metrics_;
    std::mt19937_64 random_;

    Phase phase_ = Phase::Idle;
    bool stopped_ = false;
    std::vector<Session*> roster_;
    std::int64_t gameNumber_ = 0;
    std::vector<StoredQuestion> questions_;
    std::vector<AskedQuestion> asked_;  // each settled question's figures
    std::size_t nextQuestion_ = 0;
    Clock::time_point questionSentAt_;
    QuestionRound round_;
    GameTable table_;
    // Encoded when a question is settled; like the client's own score line, it shows peeks
    // bought since then only at the next settlement.
    SharedBytes topTen_;
    std::vector<Session*> topTenWaiting_;  // for the settlement under way
};

}  // namespace server
