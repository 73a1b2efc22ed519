#include "server/Server.h"

#include <algorithm>

#include "wire/Cp1252.h"
#include "server/StoredText.h"

namespace server {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;  // clang 14 does not deduce it for an aggregate

}  // namespace

Server::Server(asio::io_context& loop, const ServeSettings& settings, EventLog& log, BackgroundWork& work,
               Outbox& outbox, Metrics& metrics, GameRoom& room, RemotePlayers* remote)
    : settings_(settings),
      log_(log),
      work_(work),
      outbox_(outbox),
      metrics_(metrics),
      hall_(work, log),
      room_(room),
      remote_(remote),
      game_(loop, settings_, hall_, outbox, metrics, room),
      desk_(
          work_, log, metrics, {settings.loginFailures, settings.loginPauseSeconds, settings.accountsPerHour},
          [this](ConnectionId id) { return Find(id); },
          [this](Session& session, const std::string& how) { Admit(session, how); }),
      sweepTimer_(loop)
{
    room_.Attach(game_);
}

void Server::Start() { Sweep(); }

void Server::Stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    sweepTimer_.cancel();
    room_.Stop();
    game_.Stop();
    for (auto& [id, session] : sessions_)
        session->link.Close("the server is stopping");
    work_.Stop();  // every queued write is committed before this returns
    log_.Write("stopped, " + std::to_string(sessions_.size()) + " connections closed");
}

bool Server::OnOpened(ConnectionId id, const std::string& address, const std::string& peer)
{
    if (stopping_)
        return false;
    if (sessions_.size() >= settings_.maxConnections) {
        log_.Write("error: refused a connection, " + std::to_string(sessions_.size()) + " are open already");
        return false;
    }
    sessions_.emplace(id, std::make_unique<Session>(Link(outbox_, id, address, peer)));
    metrics_.connections = static_cast<std::int64_t>(sessions_.size());
    return true;
}

void Server::Sweep()
{
    const auto now = std::chrono::steady_clock::now();
    const auto tooLong = [&](std::chrono::steady_clock::time_point since, double seconds) {
        return now - since > std::chrono::duration<double>(seconds);
    };
    for (auto& [id, session] : sessions_) {
        if (session->state == SessionState::AwaitingLogin && tooLong(session->connectedAt, settings_.incompleteSeconds))
            session->link.Close("no login within " + EventLog::Seconds(settings_.incompleteSeconds));
        else if (session->state == SessionState::AwaitingRegistration &&
                 tooLong(session->askedToRegisterAt, settings_.registrationSeconds))
            session->link.Close("no registration within " + EventLog::Seconds(settings_.registrationSeconds));
    }
    desk_.Prune();
    const double interval =
        std::clamp(std::min(settings_.incompleteSeconds, settings_.registrationSeconds) / 4, 0.05, 1.0);
    sweepTimer_.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval)));
    sweepTimer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopping_)
            Sweep();
    });
}

Session* Server::Find(ConnectionId id)
{
    const auto it = sessions_.find(id);
    return it == sessions_.end() || !it->second->link.IsOpen() ? nullptr : it->second.get();
}

std::string Server::Who(const Session& session) const
{
    const std::string& name = session.name.empty() ? session.loginName : session.name;
    if (name.empty())
        return session.link.Peer();
    return EventLog::Quoted(name) + " from " + session.link.Peer();
}

void Server::OnMessages(ConnectionId id, const std::vector<wire::ToServer>& batch)
{
    Session* session = Find(id);
    if (!session)
        return;
    session->inputHeld = true;
    Handle(*session, batch);
}

void Server::Handle(Session& session, std::span<const wire::ToServer> messages)
{
    for (std::size_t i = 0; i < messages.size(); ++i) {
        try {
            Dispatch(session, messages[i]);
        } catch (const std::exception& error) {
            log_.Write("error: " + std::string(wire::Word(messages[i])) + " from " + Who(session) + ": " +
                       error.what());
            session.link.Close("server error");
        }
        if (!session.link.IsOpen())
            return;
        if (session.awaitingStore) {
            session.heldBack.assign(messages.begin() + static_cast<std::ptrdiff_t>(i) + 1, messages.end());
            return;
        }
    }
    session.ReadOn();
}

template <class Answer>
auto Server::Answering(Session& session, Answer answer)
{
    session.awaitingStore = true;
    return [this, id = session.link.Id(), answer = std::move(answer)](auto... result) mutable {
        Session* session = Find(id);
        if (!session)
            return;
        answer(*session, std::move(result)...);
        session->awaitingStore = false;
        Handle(*session, std::exchange(session->heldBack, {}));
    };
}

void Server::OnClosed(ConnectionId id, const std::string& reason)
{
    const auto it = sessions_.find(id);
    if (it == sessions_.end())
        return;
    Session& session = *it->second;
    if (!stopping_ && session.logDisconnect)
        log_.Write("disconnect " + Who(session) + ": " + reason);
    if (lobby_.Leave(session) && remote_)
        remote_->Release(session);
    game_.Leave(session);
    sessions_.erase(it);
    metrics_.connections = static_cast<std::int64_t>(sessions_.size());
    metrics_.playersOnline = static_cast<std::int64_t>(lobby_.Size());
}

void Server::Dispatch(Session& session, const wire::ToServer& message)
{
    using namespace wire::to_server;
    switch (session.state) {
    case SessionState::AwaitingLogin:
        if (const auto* login = std::get_if<Login>(&message))
            desk_.OnLogin(session, *login);
        return;  // nothing else is served before a login
    case SessionState::AwaitingRegistration:
        if (const auto* newPlayer = std::get_if<NewPlayer>(&message))
            desk_.OnNewPlayer(session, *newPlayer);
        return;
    case SessionState::Playing:
        break;
    default:
        return;
    }
    std::visit(Overloaded{
                   [&](const Score& score) { game_.OnScore(session, score); },
                   [&](const Peek&) { game_.OnPeek(session); }, [&](const TopTen&) { game_.SendTopTen(session); },
                   [&](const Hall&) { OnHall(session); }, [&](const PlayerList&) { SendPlayerList(session); },
                   [&](const SendMess& sent) { OnSendMessage(session, sent); },
                   [&](const SendProfile& request) { OnSendProfile(session, request); },
                   [&](const NewQuestion& submitted) { OnNewQuestion(session, submitted); },
                   [](const auto&) {},  // a second "LOGIN" or "NEWPLAYER" changes nothing
               },
               message);
}

void Server::Admit(Session& session, const std::string& how)
{
    session.state = SessionState::Playing;
    Session* previous = lobby_.Enter(session);
    if (previous)
        Replace(*previous);
    if (remote_)
        remote_->Claim(session);
    game_.Join(session);
    ++metrics_.logins;
    metrics_.playersOnline = static_cast<std::int64_t>(lobby_.Size());
    log_.Write(how + (previous ? "; the earlier connection of this player was closed" : ""));
}

void Server::Replace(Session& previous)
{
    previous.state = SessionState::Replaced;
    game_.Leave(previous);
    previous.link.Close("replaced by a new login of the same player");
}

void Server::Replaced(const std::string& name, std::uint64_t claim)
{
    Session* session = lobby_.Find(name);
    if (!session || session->claim != claim)
        return;  // gone already, or logged in here again since
    lobby_.Leave(*session);
    Replace(*session);
    log_.Write(Who(*session) + ": the player logged in on another node; this connection was closed");
}

bool Server::Deliver(const std::string& recipient, const std::string& line)
{
    Session* session = lobby_.Find(recipient);
    if (session)
        session->link.Send(wire::Encode(wire::to_client::RecMess{line}));
    return session != nullptr;
}

void Server::SendPlayerList(Session& session)
{
    session.link.Send(wire::Encode(wire::to_client::PlayMess{
        lobby_.OthersThan(session, remote_ ? remote_->Names() : std::vector<std::pair<std::string, std::string>>())}));
}

void Server::OnHall(Session& session)
{
    if (const SharedBytes fresh = hall_.Fresh())
        session.link.Send(fresh);
    else
        hall_.Load(Answering(session, [](Session& session, SharedBytes message) { session.link.Send(message); }));
}

void Server::OnSendMessage(Session& session, const wire::to_server::SendMess& message)
{
    const std::string& recipientName = message.recipient;
    const auto tell = [&](const std::string& note) { session.link.Send(wire::Encode(wire::to_client::RecMess{note})); };
    if (!session.messages.TryTake()) {
        tell("Not sent to " + recipientName + ": too many messages at once, please wait a moment.");
        return;
    }
    const std::string line = session.name + ": " + message.text;
    const std::string notConnected = recipientName + " is not connected, so the message was not delivered.";
    if (Deliver(recipientName, line))
        return;
    if (!remote_) {
        tell(notConnected);
        return;
    }
    // The answer waits for the other nodes, and the sender's next messages with it.
    remote_->Send(recipientName, line, Answering(session, [notConnected](Session& sender, bool delivered) {
                      if (!delivered)
                          sender.link.Send(wire::Encode(wire::to_client::RecMess{notConnected}));
                  }));
}

void Server::OnSendProfile(Session& session, const wire::to_server::SendProfile& request)
{
    // An unknown name, or a store that does not answer, shows an empty profile.
    const auto send = [](Session& session, const Profile& profile) {
        const auto wireText = [](const std::string& utf8) { return cp1252::FromUtf8(utf8); };
        session.link.Send(wire::Encode(wire::to_client::RecProfile{
            wireText(profile.country), wireText(profile.cityState), wireText(profile.email), wireText(profile.team),
            wireText(profile.info), wireText(profile.sex), profile.age, profile.averageScore, profile.gamesPlayed}));
    };
    if (!AccountDesk::NameProblem(request.playerName).empty()) {  // no account has such a name
        send(session, {});
        return;
    }
    work_.Read([name = cp1252::ToUtf8(request.playerName)](Store& store) { return store.LoadProfile(name); },
               Answering(session, [this, send](Session& session, Outcome<std::optional<Profile>> loaded) {
                   if (!loaded.value && !loaded.unavailable)
                       log_.Write("error: reading a profile for " + Who(session) + ": " + loaded.error);
                   send(session, loaded.value ? loaded.value->value_or(Profile{}) : Profile{});
               }));
}

void Server::OnNewQuestion(Session& session, const wire::to_server::NewQuestion& submitted)
{
    const std::string who = Who(session);
    Submission submission{session.accountId, {}, {}, submitted.correctAnswer};
    std::string problem;
    if (submitted.question.empty() || submitted.question.size() > kMaxSubmittedQuestion)
        problem = "the question is empty or longer than " + std::to_string(kMaxSubmittedQuestion) + " characters";
    submission.question = StoredText(submitted.question);
    const auto answers = wire::Answers(submitted);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i]->size() > kMaxSubmittedAnswer)
            problem = "an answer is longer than " + std::to_string(kMaxSubmittedAnswer) + " characters";
        submission.answers[i] = StoredText(*answers[i]);
    }
    if (!problem.empty()) {
        log_.Write("question from " + who + " not stored: " + problem);
        return;
    }
    work_.Keep(
        1, [submission](Store& store) { return store.SubmitQuestion(submission, kMaxPendingPerPlayer); }, [] {},
        [this, who](Outcome<std::int64_t> stored) {
            if (!stored.value)
                log_.Write("error: storing a question from " + who + ": " + stored.error);
            else if (*stored.value == 0)
                log_.Write("question from " + who + " not stored: the player has " +
                           std::to_string(kMaxPendingPerPlayer) + " questions waiting for review already");
            else
                log_.Write("question #" + std::to_string(*stored.value) + " from " + who + " waits for review");
        });
}

}  // namespace server
