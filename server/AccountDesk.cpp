#include "server/AccountDesk.h"

#include <utility>

#include "wire/Cp1252.h"
#include "server/PasswordHasher.h"
#include "server/StoredText.h"

namespace server {
namespace {

// The protocol has no answer that refuses a login with a reason, and the client shows nothing
// when the server closes: its player would wait for a question that never comes. A message
// from the server, though, goes into the client's message log, and the player list that follows
// opens the messaging window, which shows the log.
std::string StoreDownNote()
{
    return wire::Encode(wire::to_client::RecMess{
               "The game's database does not answer just now, so the server cannot log you in. Please try again in a "
               "few minutes."}) +
           wire::Encode(wire::to_client::PlayMess{});
}

}  // namespace

AccountDesk::AccountDesk(BackgroundWork& work, EventLog& log, Metrics& metrics, const AddressLimitSettings& limits,
                         FindSession find, Admit admit)
    : work_(work),
      log_(log),
      metrics_(metrics),
      find_(std::move(find)),
      admit_(std::move(admit)),
      limits_(limits, log),
      getPlayer_(std::make_shared<const std::string>(wire::Encode(wire::to_client::GetPlayer{}))),
      badVersion_(std::make_shared<const std::string>(wire::Encode(wire::to_client::BadVersion{}))),
      storeDown_(std::make_shared<const std::string>(StoreDownNote()))
{
}

std::string AccountDesk::NameProblem(std::string_view name)
{
    if (name.empty())
        return "the name is empty";
    if (name.size() > kMaxNameLength)
        return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "the name holds a control character";
    if (name.front() == ' ' || name.back() == ' ')
        return "the name begins or ends with a blank";
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (folded == "nomore")  // it would end every list the name appears in
        return "the name is reserved";
    return {};
}

std::string AccountDesk::Who(const Session& session, std::string_view name) const
{
    return EventLog::Quoted(name) + " from " + session.link.Peer();
}

void AccountDesk::AskToRegister(Session& session, const std::string& logLine)
{
    if (session.askedToRegisterAt == std::chrono::steady_clock::time_point{})
        session.askedToRegisterAt = std::chrono::steady_clock::now();
    session.state = SessionState::AwaitingRegistration;
    session.link.Send(getPlayer_);
    log_.Write(logLine + ", answered GETPLAYER");
}

Session* AccountDesk::StillWaiting(ConnectionId id, SessionState waiting)
{
    Session* session = find_(id);
    return session && session->state == waiting ? session : nullptr;
}

template <class Done>
void AccountDesk::FindAccount(Session& session, SessionState waiting, const std::string& name, const std::string& who,
                              Done done)
{
    session.state = waiting;
    work_.Read([name = cp1252::ToUtf8(name)](Store& store) { return store.FindAccount(name); },
               [this, id = session.link.Id(), waiting, who,
                done = std::move(done)](Outcome<std::optional<Account>> found) mutable {
                   Session* session = StillWaiting(id, waiting);
                   if (!session)
                       return;
                   if (!found.value)
                       StoreFailed(*session, who, found.error, found.unavailable);
                   else
                       done(*session, std::move(*found.value));
               });
}

template <class Work, class Done>
void AccountDesk::HashWhileWaiting(Session& session, SessionState waiting, Work work, Done done)
{
    session.state = waiting;
    work_.Hash(std::move(work), [this, id = session.link.Id(), waiting, done = std::move(done)](auto outcome) mutable {
        Session* current = StillWaiting(id, waiting);
        done(current, std::move(outcome));
        if (current)
            current->ReadOn();
    });
}

void AccountDesk::Fail(Session& session, const std::string& logLine, const std::string& reason)
{
    ++metrics_.loginFailures;
    log_.Write(logLine);
    session.link.Close(reason);
}

void AccountDesk::RefuseWhileStoreIsDown(Session& session)
{
    ++metrics_.loginFailures;
    work_.Health().LoginRefused();
    session.logDisconnect = false;  // the store's log says how many were refused
    session.link.Send(storeDown_);
    session.link.Finish("the store does not answer");
}

void AccountDesk::StoreFailed(Session& session, const std::string& who, const std::string& error, bool unavailable)
{
    if (unavailable)
        RefuseWhileStoreIsDown(session);
    else
        Fail(session, who + ": error while reading the store: " + error, "store error");
}

void AccountDesk::Refuse(Session& session, const std::string& reason)
{
    ++metrics_.loginFailures;
    session.logDisconnect = false;  // the episode is logged once, not each attempt
    session.link.Close(reason);
}

void AccountDesk::OnLogin(Session& session, const wire::to_server::Login& login)
{
    const std::string& name = login.loginName;
    const std::string& password = login.password;
    const std::string& version = login.clientVersion;
    session.loginName = name;
    const std::string who = "login " + Who(session, name);

    if (version != wire::kClientVersion) {
        log_.Write(who + ": client version " + EventLog::Quoted(version) + " refused, answered BADVERSION");
        session.link.Send(badVersion_);
        session.link.Finish("client version refused");
        return;
    }
    if (!NameProblem(name).empty()) {  // no account has such a name: nothing to read
        AskToRegister(session, who + ": unknown name");
        return;
    }
    // The input waits from now on: while the account is read, and while its check waits its turn.
    FindAccount(session, SessionState::CheckingPassword, name, who,
                [this, password, who](Session& session, std::optional<Account> account) {
                    if (!account) {
                        AskToRegister(session, who + ": unknown name");
                        session.ReadOn();
                    } else {
                        CheckPassword(session, *account, password, who);
                    }
                });
}

void AccountDesk::CheckPassword(Session& session, const Account& account, const std::string& password,
                                const std::string& who)
{
    if (password.size() > kMaxPasswordLength) {  // no account has one so long: nothing to hash
        Fail(session, who + ": wrong password, connection closed", "wrong password");
        return;
    }
    const std::string address = session.link.Address();
    limits_.CheckPassword(address, [this, id = session.link.Id(), account, password, who, address](bool allowed) {
        Session* session = StillWaiting(id, SessionState::CheckingPassword);
        if (!session)
            return false;
        if (!allowed) {
            Refuse(*session, "logins from this address are paused");
            return false;
        }
        HashWhileWaiting(
            *session, SessionState::CheckingPassword,
            [hash = account.passwordHash, password] { return PasswordHasher::Verify(hash, password); },
            [this, account, who, address](Session* session, Outcome<bool> verified) {
                limits_.PasswordChecked(address, verified.value.value_or(true));
                if (!session)
                    return;
                if (!verified.value) {
                    Fail(*session, who + ": error while checking the password: " + verified.error,
                         "password check failed");
                } else if (!*verified.value) {
                    Fail(*session, who + ": wrong password, connection closed", "wrong password");
                } else {
                    session->accountId = account.id;
                    session->name = cp1252::FromUtf8(account.name);
                    admit_(*session, who + ": accepted");
                }
            });
        return true;
    });
}

void AccountDesk::OnNewPlayer(Session& session, const wire::to_server::NewPlayer& newPlayer)
{
    const std::string& name = newPlayer.loginName;
    const std::string& password = newPlayer.password;
    const std::string who = "registration " + Who(session, name);

    std::string problem = NameProblem(name);
    if (problem.empty() && (password.empty() || password.size() > kMaxPasswordLength))
        problem = "the password is empty or longer than " + std::to_string(kMaxPasswordLength) + " characters";
    if (!problem.empty()) {
        AskToRegister(session, who + ": refused, " + problem);
        return;
    }
    NewAccount account;
    account.name = cp1252::ToUtf8(name);
    account.cleanName = StoredText(newPlayer.cleanName, kMaxProfileField);
    account.cityState = StoredText(newPlayer.cityState, kMaxProfileField);
    account.country = StoredText(newPlayer.country, kMaxProfileField);
    account.email = StoredText(newPlayer.email, kMaxProfileField);
    account.team = StoredText(newPlayer.team, kMaxProfileField);
    account.info = StoredText(newPlayer.info, kMaxProfileInfo);
    account.sex = newPlayer.sex == "M" || newPlayer.sex == "F" ? newPlayer.sex : "?";
    account.age = newPlayer.age;
    // A taken name is told before anything is hashed for it.
    FindAccount(
        session, SessionState::Registering, name, who,
        [this, account = std::move(account), password, who](Session& session, std::optional<Account> existing) mutable {
            if (existing) {
                AskToRegister(session, who + ": the name is taken");
                session.ReadOn();
                return;
            }
            if (!limits_.MayCreateAccount(session.link.Address())) {
                Refuse(session, "new accounts from this address are refused for now");
                return;
            }
            HashWhileWaiting(
                session, SessionState::Registering, [password] { return PasswordHasher::Hash(password); },
                [this, account = std::move(account), who](Session* session, Outcome<std::string> hash) mutable {
                    if (!session)
                        return;
                    if (!hash.value) {
                        log_.Write(who + ": error while hashing the password: " + hash.error);
                        session->link.Close("registration failed");
                        return;
                    }
                    account.passwordHash = std::move(*hash.value);
                    CreateAccount(session->link.Id(), std::move(account), who);
                });
        });
}

void AccountDesk::CreateAccount(ConnectionId id, NewAccount account, const std::string& who)
{
    work_.Write(
        [account](Store& store) {
            std::int64_t accountId = 0;
            const CreateOutcome outcome = store.CreateAccount(account, accountId);
            return std::make_pair(outcome, accountId);
        },
        [this, id, name = account.name, who](Outcome<std::pair<CreateOutcome, std::int64_t>> created) {
            Session* session = find_(id);
            if (!created.value && created.unavailable && session && session->state == SessionState::Registering) {
                RefuseWhileStoreIsDown(*session);
                return;
            }
            if (!created.value) {
                log_.Write(who + ": error while storing the account: " + created.error);
                if (session)
                    session->link.Close("registration failed");
                return;
            }
            const bool made = created.value->first == CreateOutcome::Created;
            if (!session || session->state != SessionState::Registering) {
                if (made)
                    log_.Write(who + ": account created, but the client has gone");
                return;
            }
            if (made) {
                session->accountId = created.value->second;
                session->name = cp1252::FromUtf8(name);
                admit_(*session, who + ": account created and logged in");
            } else {
                AskToRegister(*session, who + ": the name is taken");
            }
            session->ReadOn();
        });
}

}  // namespace server
