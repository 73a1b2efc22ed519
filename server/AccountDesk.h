// Logins and registrations. The account is read on the store's reading connection; a known
// name is checked against its Argon2id hash off the event loop; an unknown one is asked to
// register ("GETPLAYER"), and the "NEWPLAYER" that follows creates the account once its hash
// is made and its row committed. The client's input waits meanwhile. While the store does not
// answer, a login is refused at once with a note the client shows.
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
#include "server/store/Store.h"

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

    AccountDesk(BackgroundWork& work, EventLog& log, Metrics& metrics, const AddressLimitSettings& limits,
                FindSession find, Admit admit);

    void OnLogin(Session& session, const wire::to_server::Login& login);
    void OnNewPlayer(Session& session, const wire::to_server::NewPlayer& newPlayer);

    // Why a name cannot belong to an account, or empty when it can.
    static std::string NameProblem(std::string_view name);

    void Prune() { limits_.Prune(); }

private:
    void AskToRegister(Session& session, const std::string& logLine);
    // The session if it is still there and still in state `waiting`, otherwise null.
    Session* StillWaiting(ConnectionId id, SessionState waiting);
    // Reads the account of `name` while the session's input waits in state `waiting`; done
    // gets the session (if StillWaiting) and the account, if there is one. When the store
    // fails, the session is refused instead.
    template <class Done>
    void FindAccount(Session& session, SessionState waiting, const std::string& name, const std::string& who,
                     Done done);
    // Hashes off the event loop while the session's input waits in state `waiting`; done
    // gets the session (if StillWaiting) and the outcome.
    template <class Work, class Done>
    void HashWhileWaiting(Session& session, SessionState waiting, Work work, Done done);
    void CheckPassword(Session& session, const Account& account, const std::string& password, const std::string& who);
    // Closes a connection that an address limit turns away, without a line of its own in the log.
    void Refuse(Session& session, const std::string& reason);
    // Closes the connection of a login that failed, with a line in the log.
    void Fail(Session& session, const std::string& logLine, const std::string& reason);
    // Tells the client that its login cannot be checked while the store does not answer, and
    // closes once it has seen the note; without a line of its own in the log.
    void RefuseWhileStoreIsDown(Session& session);
    // A store error while the session logs in or registers.
    void StoreFailed(Session& session, const std::string& who, const std::string& error, bool unavailable);
    void CreateAccount(ConnectionId id, NewAccount account, const std::string& name);
    std::string Who(const Session& session, std::string_view name) const;

    BackgroundWork& work_;
    EventLog& log_;
    Metrics& metrics_;
    FindSession find_;
    Admit admit_;
    AddressLimits limits_;
    const SharedBytes getPlayer_;
    const SharedBytes badVersion_;
    const SharedBytes storeDown_;
};

}  // namespace server
