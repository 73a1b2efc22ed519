// A node's part of the game: its own players. It sends each question the clock asks to them,
// takes their choices and peeks, settles the question when its time (and the network's
// allowance) is up, keeps their standings, and reports each settlement to the clock; the
// clock's top ten and winner go out to them as they come.
#pragma once

#include <asio.hpp>

#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"
#include "server/EventLog.h"
#include "server/GameRoom.h"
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
    GameHost(asio::io_context& loop, const ServeSettings& timing, HallOfFame& hall, Outbox& outbox, Metrics& metrics,
             GameRoom& room);

    // A player who has logged in; it is sent the next question that goes out.
    void Join(Session& session);
    void Leave(Session& session);

    void OnScore(Session& session, const wire::to_server::Score& score);
    void OnPeek(Session& session);
    void SendTopTen(Session& session);

    // What the clock says, in its order.
    void On(const GameEvent& event);
    std::size_t Players() const { return roster_.size(); }
    // The answers to the open question on this node, and which question that is: its game and
    // number, 0 when none is open.
    AnswerCounts Counts() const;
    std::pair<std::int64_t, int> OpenQuestion() const
    {
        return {game_, round_.Open() ? round_.Question().questionNumber : 0};
    }

    void Stop();

private:
    void Begin(const GameBegins& begins);
    void Ask(const QuestionAsked& asked);
    void Settle();
    void Ranked(const TopTenRanked& ranked);
    void Winner(const WinnerNamed& winner);
    // The question just sent, for the operator's page.
    void ShowAsked();
    // To every player, once to each I/O thread.
    void Broadcast(std::string bytes);

    asio::steady_timer timer_;
    const ServeSettings& timing_;
    ScoreRules rules_;
    HallOfFame& hall_;
    Outbox& outbox_;
    Metrics& metrics_;
    GameRoom& room_;

    bool stopped_ = false;
    std::vector<Session*> roster_;
    std::int64_t game_ = 0;
    bool playing_ = false;  // from a game's first question until its winner is named
    std::int64_t questionId_ = 0;
    Clock::time_point sentAt_;
    QuestionRound round_;
    GameTable table_;
    // The clock's table, as it last came; like the client's own score line, it shows peeks
    // bought since then only at the next settlement.
    SharedBytes topTen_;
    bool awaitingTopTen_ = false;  // settled here, not yet ranked by the clock
    Clock::time_point settledAt_;
    std::vector<Session*> topTenWaiting_;  // for the settlement under way
};

}  // namespace server
