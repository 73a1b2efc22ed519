// The game's clock: runs games one after another while anybody plays. It draws a game's
// questions on the store's writer thread, sends each out through the room at its time, ranks
// the whole game's top ten from the nodes' settlements, and once the last question is ranked,
// commits the game's results and each question's figures, then names the winner.
#pragma once

#include <asio.hpp>

#include <random>
#include <vector>

#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/GameRoom.h"
#include "server/ServeSettings.h"
#include "server/store/Store.h"

namespace server {

class GameClock {
public:
    GameClock(asio::io_context& loop, const ServeSettings& timing, BackgroundWork& work, EventLog& log, GameRoom& room);

    // A player has logged in: a game starts after the first game's pause if none is under way.
    void Joined();
    void OnSettled(const Settlement& settlement);
    // Carries on from the state another clock saved, with the settlements of its last question
    // that have come so far: the game goes on from the next question.
    void Resume(const ClockState& state, std::vector<Settlement> settled);
    void Stop();

private:
    enum class Phase { Idle, Waiting, Drawing, Playing, Recording };
    using Clock = std::chrono::steady_clock;

    void StartGameIn(double seconds);
    void StartGame();
    void Play(std::vector<StoredQuestion> questions);
    void Ask();
    // The question's top ten, from the settlements that have come.
    void Rank();
    // On to the next question, or to the game's end, once the question's time and pause are
    // over and it is ranked.
    void Step();
    void Finish();
    void Record(std::vector<Standing> rows);
    void NextGame();
    // After a draw that gave nothing: the next try after a pause, which it returns.
    double DrawAgainLater();
    void Save(ClockState::Phase phase);
    // Ranks the question once every node has settled it, or once the grace for those that
    // do not has passed.
    void AwaitSettlements(Clock::time_point pauseOver);
    // The question as it goes out, its answers shuffled.
    wire::to_client::Question Prepare(const StoredQuestion& stored, int number);

    asio::steady_timer timer_;
    asio::steady_timer deadline_;
    const ServeSettings& timing_;
    BackgroundWork& work_;
    EventLog& log_;
    GameRoom& room_;
    std::mt19937_64 random_;

    Phase phase_ = Phase::Idle;
    bool stopped_ = false;
    std::int64_t gameNumber_ = 0;
    std::vector<StoredQuestion> questions_;
    std::size_t asked_ = 0;  // questions sent out so far
    std::vector<AskedQuestion> figures_;
    Clock::time_point askedAt_;  // of the question out, on the schedule
    bool due_ = false;           // its time and the pause after it are over
    bool ranked_ = false;
    std::size_t expected_ = 0;  // settlements to wait for
    std::vector<Settlement> settlements_;
};

}  // namespace server
