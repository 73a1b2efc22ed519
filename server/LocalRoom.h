// The room of a server that plays alone: its clock and its node are in one process, on one
// loop. What each says to the other is posted to the loop, so that neither is ever called
// back while it is still in the middle of what it was doing, as across a network.
#pragma once

#include <asio.hpp>

#include <unordered_map>

#include "server/GameClock.h"
#include "server/GameHost.h"
#include "server/GameRoom.h"

namespace server {

class LocalRoom : public GameRoom {
public:
    LocalRoom(asio::io_context& loop, const ServeSettings& timing, BackgroundWork& work, EventLog& log)
        : loop_(loop), clock_(loop, timing, work, log, *this), run_(RunName())
    {
    }

    void Attach(GameHost& host) override { host_ = &host; }
    void Stop() override { clock_.Stop(); }

    void Publish(const GameEvent& event) override;
    void Save(const ClockState&) override {}
    void Report(const Settlement& settlement) override;
    void Checkpoint(std::int64_t game, const std::vector<Standing>& rows) override;
    void Restore(std::int64_t game, std::int64_t accountId, std::function<void(std::optional<Standing>)> done) override;
    void ReadScores(std::int64_t game, std::function<void(std::vector<Standing>)> done) override;
    AnswerCounts OthersCounts() const override { return {}; }
    std::string GameKey(std::int64_t game) const override { return run_ + "-" + std::to_string(game); }
    void Joined() override;
    std::size_t Nodes() const override { return 1; }
    std::size_t Players() const override { return host_->Players(); }

private:
    static std::string RunName();

    asio::io_context& loop_;
    GameClock clock_;
    GameHost* host_ = nullptr;
    const std::string run_;  // names this run of the server, whose game numbers start at 1
    std::int64_t scoresGame_ = 0;
    std::unordered_map<std::int64_t, Standing> scores_;  // of game scoresGame_, by account
};

}  // namespace server
