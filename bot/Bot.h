// One computer opponent: logs in (registering when the server asks), plays every question
// it is sent as its persona decides, keeps the client's score and reports it as the client
// does, answers messages now and then, and comes back after a pause when the server goes away.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bot/ClientGame.h"
#include "bot/Persona.h"
#include "bot/WireLink.h"

namespace bot {

struct BotSetup {
    std::string name;      // as it travels (Windows-1252)
    std::string password;  // the same
    asio::ip::tcp::resolver::results_type server;
    std::string serverText;  // "HOST port N", for messages
    double clockScale = 1;   // client seconds per real second
    std::uint64_t seed = 0;
    double accuracy = 0.7;
};

class Bot : private LinkEvents {
public:
    // fatal is called once the bot cannot go on (a refused first connection, a wrong
    // password, a refused registration or client version); the bot stops then.
    Bot(asio::io_context& loop, BotSetup setup, std::FILE* log, std::function<void(const std::string&)> fatal);

    void Start();

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Connecting, LoggingIn, Registering, Playing, Away, Stopped };

    void OnConnected() override;
    void OnConnectFailed(const std::string& why) override;
    void OnMessage(const wire::ToClient& message) override;
    void OnClosed(const std::string& why) override;

    void LoggedIn(const char* how);
    void Play(const wire::ToClient& message);
    void OnQuestion(const wire::to_client::Question& question);
    void Perform(const PlannedMove& move);
    void OnRecMess(const wire::to_client::RecMess& message);
    void OnPlayMess(const wire::to_client::PlayMess& list);
    void ComeBackLater(const std::string& what);
    void Fail(const std::string& why);

    ClientMillis ClientNow() const;
    // Runs the action after so many client seconds, unless this connection has ended by then.
    void After(double clientSeconds, std::function<void()> action);
    void Log(const std::string& line);

    asio::io_context& loop_;
    BotSetup setup_;
    std::FILE* log_;
    std::function<void(const std::string&)> fatal_;
    Persona persona_;
    WireLink link_;

    State state_ = State::Connecting;
    bool everLoggedIn_ = false;
    int failedAttempts_ = 0;
    std::uint64_t connection_ = 0;  // counts connections, so that timers of an old one do nothing
    std::uint64_t round_ = 0;       // counts questions, so that moves of an old one do nothing
    Clock::time_point windowOpened_;
    ClientGame game_;
    std::vector<std::pair<std::string, std::string>> replies_;  // sender and reply, until the player list comes
};

}  // namespace bot
