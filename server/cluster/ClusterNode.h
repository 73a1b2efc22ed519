// This server as one node of a cluster: its link to Redis, and the game's room and the
// players' lobby that go through it.
#pragma once

#include <asio.hpp>

#include <string>

#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/Metrics.h"
#include "server/ServeSettings.h"
#include "server/cluster/ClusterLobby.h"
#include "server/cluster/ClusterRoom.h"
#include "server/cluster/RedisLink.h"

namespace server {

class ClusterNode {
public:
    // Throws std::invalid_argument when the Redis address cannot be used.
    ClusterNode(asio::io_context& loop, const ServeSettings& settings, BackgroundWork& work, EventLog& log,
                Metrics& metrics);

    GameRoom& Room() { return room_; }
    RemotePlayers& Players() { return lobby_; }
    void Attach(LocalPlayers& local) { lobby_.Attach(local); }
    // Whether Redis answers, for the status port (any thread).
    bool RedisUp() const { return redisUp_; }

    void Start();
    void Stop();

    // The node's name in the cluster: --node, or this host's name and the game port.
    static std::string NameOf(const ServeSettings& settings);

private:
    std::string node_;
    std::atomic<bool> redisUp_{false};
    RedisLink redis_;
    ClusterLobby lobby_;
    ClusterRoom room_;
};

}  // namespace server
