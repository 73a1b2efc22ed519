#include "bot/Bot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "wire/Cp1252.h"

namespace bot {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(10);

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

std::string Quoted(const std::string& wireText) { return "\"" + cp1252::ToUtf8(wireText) + "\""; }

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

Bot::Bot(asio::io_context& loop, BotSetup setup, std::FILE* log, std::function<void(const std::string&)> fatal)
    : loop_(loop),
      setup_(std::move(setup)),
      log_(log),
      fatal_(std::move(fatal)),
      persona_(setup_.seed, setup_.accuracy),
      link_(loop, *this)
{
}

void Bot::Start()
{
    state_ = State::Connecting;
    link_.Connect(setup_.server, kConnectTimeout);
}

void Bot::Log(const std::string& line)
{
    const std::string text = cp1252::ToUtf8(setup_.name) + ": " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), log_);
    std::fflush(log_);
}

void Bot::Fail(const std::string& why)
{
    state_ = State::Stopped;
    ++connection_;
    link_.Close();
    fatal_(why);
}

ClientMillis Bot::ClientNow() const
{
    const std::chrono::duration<double> since = Clock::now() - windowOpened_;
    return std::llround(since.count() * setup_.clockScale * 1000.0);
}

void Bot::After(double clientSeconds, std::function<void()> action)
{
    const auto timer = std::make_shared<asio::steady_timer>(
        loop_,
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clientSeconds / setup_.clockScale)));
    timer->async_wait([this, timer, connection = connection_, action = std::move(action)](const asio::error_code& ec) {
        if (!ec && connection == connection_)
            action();
    });
}

void Bot::OnConnected()
{
    // A new connection is a client started afresh: a new window, clock and game.
    ++connection_;
    windowOpened_ = Clock::now();
    game_ = ClientGame{};
    replies_.clear();
    state_ = State::LoggingIn;
    link_.Send(wire::to_server::Login{setup_.name, setup_.password, std::string(wire::kClientVersion)});
    // The server answers nothing to a good login; this request is answered only after one.
    link_.Send(wire::to_server::TopTen{});
}

void Bot::OnConnectFailed(const std::string& why)
{
    if (!everLoggedIn_) {
        Fail("cannot connect to " + setup_.serverText + ": " + why);
        return;
    }
    ComeBackLater("cannot reach the server (" + why + ")");
}

void Bot::OnClosed(const std::string& why)
{
    ++connection_;
    switch (state_) {
    case State::LoggingIn:
        // The server closes the connection without a word on a wrong password.
        Fail("wrong password for " + Quoted(setup_.name) + " (the server closed the connection at the login)");
        return;
    case State::Registering:
    case State::Playing:
        ComeBackLater("the server went away (" + why + ")");
        return;
    default:
        return;
    }
}

void Bot::ComeBackLater(const std::string& what)
{
    state_ = State::Away;
    const double pause = persona_.ReconnectPause(failedAttempts_++);
    Log(what + "; trying again in " + SecondsText(pause / setup_.clockScale));
    After(pause, [this] { Start(); });
}

void Bot::OnMessage(const wire::ToClient& message)
{
    using namespace wire::to_client;
    if (std::holds_alternative<BadVersion>(message)) {
        Fail("the server refused the client version " + std::string(wire::kClientVersion));
        return;
    }
    switch (state_) {
    case State::LoggingIn:
        if (std::holds_alternative<GetPlayer>(message)) {
            state_ = State::Registering;
            link_.Send(persona_.Registration(setup_.name, setup_.password));
            link_.Send(wire::to_server::TopTen{});
            return;
        }
        LoggedIn("logged in");
        break;
    case State::Registering:
        if (std::holds_alternative<GetPlayer>(message)) {
            Fail("the server refused to register " + Quoted(setup_.name) + " (the name may be taken or not allowed)");
            return;
        }
        LoggedIn("registered and logged in");
        break;
    case State::Playing:
        break;
    default:
        return;
    }
    Play(message);
}

void Bot::LoggedIn(const char* how)
{
    state_ = State::Playing;
    everLoggedIn_ = true;
    failedAttempts_ = 0;
    Log(how);
}

void Bot::Play(const wire::ToClient& message)
{
    using namespace wire::to_client;
    std::visit(Overloaded{
                   [this](const Question& question) { OnQuestion(question); },
                   [this](const EndGame& end) {
                       game_.AdvanceTo(ClientNow());
                       Log("game over: " + Quoted(end.winner) + " won with " + std::to_string(end.winnerScore) +
                           "; my score " + std::to_string(game_.ShownScore()));
                   },
                   [this](const RecMess& received) { OnRecMess(received); },
                   [this](const PlayMess& list) { OnPlayMess(list); },
                   [](const auto&) {},  // tables, peeks and profiles change nothing here
               },
               message);
}

void Bot::OnQuestion(const wire::to_client::Question& question)
{
    game_.OnQuestion(question, ClientNow());
    const std::uint64_t round = ++round_;
    for (const PlannedMove& move : persona_.PlanQuestion(question))
        After(move.atSeconds, [this, round, move] {
            if (round == round_)
                Perform(move);
        });
}

void Bot::Perform(const PlannedMove& move)
{
    const ClientMillis now = ClientNow();
    if (move.kind == PlannedMove::Kind::Choose) {
        if (const auto report = game_.Choose(move.answer, now))
            link_.Send(*report);
        return;
    }
    game_.AdvanceTo(now);
    if (!game_.Open())
        return;
    link_.Send(game_.Peek(now));
    link_.Send(wire::to_server::Peek{});
}

void Bot::OnRecMess(const wire::to_client::RecMess& message)
{
    // With no messaging window open the client asks for the player list; the bot uses it
    // to answer only players who are still there.
    link_.Send(wire::to_server::PlayerList{});
    const std::size_t colon = message.text.find(": ");
    if (colon == std::string::npos)
        return;
    const std::string sender = message.text.substr(0, colon);
    if (const auto reply = persona_.ReplyTo(sender))
        replies_.emplace_back(sender, *reply);
}

void Bot::OnPlayMess(const wire::to_client::PlayMess& list)
{
    for (const auto& [sender, reply] : replies_) {
        if (std::find(list.players.begin(), list.players.end(), sender) == list.players.end())
            continue;
        After(persona_.TypingSeconds(), [this, sender, reply] {
            link_.Send(wire::to_server::SendMess{sender, reply});
            Log("replied to " + Quoted(sender) + ": " + reply);
        });
    }
    replies_.clear();
}

}  // namespace bot
