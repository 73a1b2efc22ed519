// Logins and registrations. A known name is checked against its Argon2id hash off the event
// loop; an unknown one is asked to register ("GETPLAYER"), and the "NEWPLAYER" that follows
// creates the account once its hash is made and its row committed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "wire/MessageCatalogue.h"
#include "server/AddressLimits.h"
#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/Metrics.h"
#include "server/Session.h"
#include "server/Store.h"

namespace server {

class AccountDesk {
public:
    static constexpr std::size_t kMaxNameLength = 32;
    static constexpr std::size_t kMaxPasswordLength = 1024;
    static constexpr std::size_t kMaxProfileField = 100;
    static constexpr std::size_t kMaxProfileInfo = 1000;

    using FindSession = std::function<Session*(ConnectionId id)>;
    // Lets a session in under its account; the text says how it got in, for the log.
    using Admit = std::function<void(Session&, const std::string& how)>;

    AccountDesk(Store& store, BackgroundWork& work, EventLog& log, Metrics& metrics, const AddressLimitSettings& limits,
                FindSession find, Admit admit);

    void OnLogin(Session& session, const wire::to_server::Login& login);
    void OnNewPlayer(Session& session, const wire::to_server::NewPlayer& newPlayer);

    // Why a name cannot belong to an account, or empty when it can.
    static std::string NameProblem(std::string_view name);

    void Prune() { limits_.Prune(); }

private:
    void AskToRegister(Session& session, const std::string& logLine);
    // Hashes off the event loop while the session's input waits in state `waiting`; done
    // gets the session if it is still there and still waiting, otherwise null.
    template <class Work, class Done>
    void HashWhileWaiting(Session& session, SessionState waiting, Work work, Done done);
    // Closes a connection that an address limit turns away, without a line of its own in the log.
    void Refuse(Session& session, const std::string& reason);
    // Closes the connection of a login that failed, with a line in the log.
    void Fail(Session& session, const std::string& logLine, const std::string& reason);
    void CreateAccount(ConnectionId id, NewAccount account, const std::string& name);
    std::string Who(const Session& session, std::string_view name) const;

    Store& store_;
    BackgroundWork& work_;
    EventLog& log_;
    Metrics& metrics_;
    FindSession find_;
    Admit admit_;
    AddressLimits limits_;
    const SharedBytes getPlayer_;
    const SharedBytes badVersion_;
};

}  // namespace server
