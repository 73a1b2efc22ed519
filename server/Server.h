// The game's owner: follows each client from its login on, hands each message to the part of
// the server that answers it, and runs the game. It runs on one thread, its loop, and knows the
// connections only through the messages of ThreadMessages.h: what they read arrives as
// ConnectionEvents, and what it says to them goes out through an Outbox. It never waits for
// the store: BackgroundWork reads and writes, and a client whose message waits for a read
// sends nothing more to the owner until it is answered, so that its answers keep their order.
#pragma once

#include <asio.hpp>

#include <memory>
#include <span>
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
#include "server/ThreadMessages.h"

namespace server {

class Server : public ConnectionEvents, public LocalPlayers {
public:
    static constexpr std::size_t kMaxSubmittedQuestion = 1000;
    static constexpr std::size_t kMaxSubmittedAnswer = 200;
    static constexpr int kMaxPendingPerPlayer = 100;

    Server(asio::io_context& loop, const ServeSettings& settings, EventLog& log, BackgroundWork& work, Outbox& outbox,
           Metrics& metrics, GameRoom& room, RemotePlayers* remote = nullptr);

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
    // Dispatches the messages in order, until one waits for the store: the rest wait with it.
    void Handle(Session& session, std::span<const wire::ToServer> messages);
    void Dispatch(Session& session, const wire::ToServer& message);
    // Holds the session's input; the function returned runs answer(session, result...) once
    // the store has answered, and then goes on with the session's input.
    template <class Answer>
    auto Answering(Session& session, Answer answer);
    void Admit(Session& session, const std::string& how);
    // Takes a player's earlier session out of the game and closes it.
    void Replace(Session& previous);
    Session* Find(ConnectionId id);
    std::string Who(const Session& session) const;

    void SendPlayerList(Session& session);
    void OnHall(Session& session);
    void OnSendMessage(Session& session, const wire::to_server::SendMess& message);
    void OnSendProfile(Session& session, const wire::to_server::SendProfile& request);
    void OnNewQuestion(Session& session, const wire::to_server::NewQuestion& submitted);

    const ServeSettings& settings_;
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
