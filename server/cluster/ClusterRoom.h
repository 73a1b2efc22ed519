// The game's room of a node of a cluster. Every node reads the game's events from a Redis
// stream and serves them to its own players; each reports its settlements on the clock's
// channel and checkpoints its players' scores in a hash. One node at a time holds the clock:
// a lock in Redis with a short expiry, renewed while it lives, and an epoch raised at each
// takeover that goes with every event, so that a clock that lost the lock without knowing is
// ignored; what the clock publishes and saves is written only while Redis still says it
// holds the lock. A node that takes the lock carries the game on from the saved state.
#pragma once

#include <asio.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/GameClock.h"
#include "server/GameRoom.h"
#include "server/Metrics.h"
#include "server/ServeSettings.h"
#include "server/cluster/ClusterLobby.h"
#include "server/cluster/RedisLink.h"

namespace server {

class ClusterRoom : public GameRoom {
public:
    ClusterRoom(asio::io_context& loop, const ServeSettings& settings, BackgroundWork& work, EventLog& log,
                Metrics& metrics, RedisLink& redis, std::string node, ClusterLobby& lobby);
    ~ClusterRoom() override;

    void Attach(GameHost& host) override { host_ = &host; }
    void Start();
    void Stop() override;

    void Publish(const GameEvent& event) override;
    void Save(const ClockState& state) override;
    void Report(const Settlement& settlement) override;
    void Checkpoint(std::int64_t game, const std::vector<Standing>& rows) override;
    void Restore(std::int64_t game, std::int64_t accountId, std::function<void(std::optional<Standing>)> done) override;
    void ReadScores(std::int64_t game, std::function<void(std::vector<Standing>)> done) override;
    AnswerCounts OthersCounts() const override { return others_; }
    std::string GameKey(std::int64_t game) const override { return clusterId_ + "-" + std::to_string(game); }
    void Recording(const GameRecord& record) override;
    void Recorded(const std::string& key) override;
    void Joined() override;
    std::size_t Nodes() const override { return std::max<std::size_t>(players_.size(), 1); }
    std::size_t Players() const override;

    // What the link brings.
    void OnEntry(const StreamEntry& entry);
    void OnClockMessage(const std::string& message);
    void OnUpOrDown(bool up);

private:
    // A few times a second: this node's heartbeat and answer counts, the others', and the lock.
    void Beat();
    void ReadNodes();
    void TakeTheClock();
    void BecomeClock(std::int64_t epoch);
    void LeaveTheClock(const std::string& why);
    // Writes the records of games that an earlier clock could not write.
    void RecordWhatWasLeft();

    asio::io_context& loop_;
    const ServeSettings& settings_;
    BackgroundWork& work_;
    EventLog& log_;
    Metrics& metrics_;
    RedisLink& redis_;
    std::string node_;
    ClusterLobby& lobby_;
    GameHost* host_ = nullptr;

    asio::steady_timer beat_;
    std::map<std::string, std::int64_t> players_;  // of each live node, this one too
    AnswerCounts others_{};
    std::string clusterId_;       // names the cluster's games, made once in Redis
    std::int64_t epochSeen_ = 0;  // the highest epoch of the events read
    std::unique_ptr<GameClock> clock_;
    std::int64_t epoch_ = 0;  // this node's, while it holds the clock
    bool takingOver_ = false;
    std::vector<std::unique_ptr<GameClock>> retired_;  // stopped, kept for their pending work
    bool stopped_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace server
