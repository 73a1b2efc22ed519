// The players of every node of a cluster: each name online is claimed in Redis by the node
// that serves it (atomically, so that two logins of one name on two nodes cannot both keep
// it: the later wins and the earlier is closed, as on one server), and a player's message
// to a player of another node goes to that node's inbox channel.
#pragma once

#include <asio.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/EventLog.h"
#include "server/RemotePlayers.h"
#include "server/cluster/RedisLink.h"

namespace server {

class ClusterLobby : public RemotePlayers {
public:
    ClusterLobby(asio::io_context& loop, RedisLink& redis, std::string node, EventLog& log);
    ~ClusterLobby() override;

    void Attach(LocalPlayers& local) { local_ = &local; }
    void Start();
    void Stop();
    // A message of this node's inbox channel.
    void OnInbox(const std::string& message);
    // Takes back what a node that has died still claims.
    void ForgetNode(const std::string& node);

    void Claim(Session& session) override;
    void Release(const Session& session) override;
    std::vector<std::pair<std::string, std::string>> Names() const override { return names_; }
    void Send(const std::string& recipient, const std::string& line, std::function<void(bool)> done) override;

private:
    void Refresh();

    asio::io_context& loop_;
    RedisLink& redis_;
    std::string node_;
    EventLog& log_;
    LocalPlayers* local_ = nullptr;
    std::uint64_t nextClaim_;
    std::vector<std::pair<std::string, std::string>> names_;
    asio::steady_timer refresh_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace server
