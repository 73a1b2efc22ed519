// The game's owner: follows each client from its login on, hands each message to the part of
// the server that answers it, and runs the game. It runs on one thread, its loop, and knows the
// connections only through the messages of ThreadMessages.h: what they read arrives as
// ConnectionEvents, and what it says to them goes out through an Outbox.
#pragma once

#include <asio.hpp>

#include <memory>
#include <unordered_map>

#include "server/AccountDesk.h"
#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/GameHost.h"
#include "server/GameRoom.h"
#include "server/HallOfFame.h"
#include "server/Lobby.h"
#include "server/Metrics.h"
#include "server/RemotePlayers.h"
#include "server/ServeSettings.h"
#include "server/Session.h"
#include "server/Store.h"
#include "server/ThreadMessages.h"

namespace server {

class Server : public ConnectionEvents, public LocalPlayers {
public:
    static constexpr std::size_t kMaxSubmittedQuestion = 1000;
    static constexpr std::size_t kMaxSubmittedAnswer = 200;
    static constexpr int kMaxPendingPerPlayer = 100;

    Server(asio::io_context& loop, const ServeSettings& settings, Store& store, EventLog& log, BackgroundWork& work,
           Outbox& outbox, Metrics& metrics, GameRoom& room, RemotePlayers* remote = nullptr);

    // Starts the games' clock and the watch on clients that do not log in.
    void Start();
    // Closes every connection and lets every queued store write finish.
    void Stop();

    bool OnOpened(ConnectionId id, const std::string& address, const std::string& peer) override;
    void OnMessages(ConnectionId id, const std::vector<wire::ToServer>& batch) override;
    void OnClosed(ConnectionId id, const std::string& reason) override;

    bool Deliver(const std::string& recipient, const std::string& line) override;
    void Replaced(const std::string& name, std::uint64_t claim) override;

private:
    void Sweep();
    void Dispatch(Session& session, const wire::ToServer& message);
    void Admit(Session& session, const std::string& how);
    // Takes a player's earlier session out of the game and closes it.
    void Replace(Session& previous);
    Session* Find(ConnectionId id);
    std::string Who(const Session& session) const;

    void SendPlayerList(Session& session);
    void OnSendMessage(Session& session, const wire::to_server::SendMess& message);
    void OnSendProfile(Session& session, const wire::to_server::SendProfile& request);
    void OnNewQuestion(Session& session, const wire::to_server::NewQuestion& submitted);

    const ServeSettings& settings_;
    Store& store_;
    EventLog& log_;
    BackgroundWork& work_;
    Outbox& outbox_;
    Metrics& metrics_;
    HallOfFame hall_;
    GameRoom& room_;
    RemotePlayers* remote_;  // the players of the cluster's other nodes; none on a server alone
    GameHost game_;
    Lobby lobby_;
    AccountDesk desk_;
    asio::steady_timer sweepTimer_;
    std::unordered_map<ConnectionId, std::unique_ptr<Session>> sessions_;
    bool stopping_ = false;
};

}  // namespace server
