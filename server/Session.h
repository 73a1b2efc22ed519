// One connected client as the server sees it: where its login stands, the account it plays
// under, and a mirror of the score the client itself keeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"
#include "server/Link.h"
#include "server/RateLimiter.h"

namespace server {

enum class SessionState { AwaitingLogin, CheckingPassword, AwaitingRegistration, Registering, Playing, Replaced };

// The client's own score bookkeeping, followed message by message. A "SCORE" reports the
// client's score plus the points its choice has locked in; knowing the first, the server
// can read off the second.
struct ClientView {
    std::int64_t score = 0;  // points the client has settled in this game
    std::int64_t peekCost = 0;
    int answer = 0;  // its latest choice in the open question
    std::int64_t answerPoints = 0;
};

struct Session {
    static constexpr std::size_t kNotListed = std::numeric_limits<std::size_t>::max();
    // Before its login a client can only log in, and a login is short; until it plays, it is
    // served one message at a time, since the answer to one decides what the next may be.
    static constexpr InputPace kBeforeLogin{4096, true};
    static constexpr InputPace kRegistering{64 * 1024, true};
    static constexpr InputPace kPlaying{64 * 1024, false};

    explicit Session(Link link) : link(std::move(link)) {}

    // Lets the connection hand over its next input, unless the store or a password hash is
    // still at work for it: then this runs again once that is done.
    void ReadOn()
    {
        if (!inputHeld || awaitingStore || state == SessionState::CheckingPassword ||
            state == SessionState::Registering)
            return;
        inputHeld = false;
        link.Continue(state == SessionState::Playing         ? kPlaying
                      : state == SessionState::AwaitingLogin ? kBeforeLogin
                                                             : kRegistering);
    }

    Link link;
    SessionState state = SessionState::AwaitingLogin;
    bool inputHeld = false;  // the connection waits for ReadOn before it hands over more
    // A read of the store answers one of its messages; those after it in its batch wait here.
    bool awaitingStore = false;
    std::vector<wire::ToServer> heldBack;
    std::chrono::steady_clock::time_point connectedAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point askedToRegisterAt;  // when first sent "GETPLAYER"
    bool logDisconnect = true;
    std::string loginName;  // as given in "LOGIN", for the log
    std::int64_t accountId = 0;
    std::string name;         // the account's name, as it travels
    std::uint64_t claim = 0;  // in a cluster, the login that holds the name
    ClientView client;
    RateLimiter messages{10, 1.0};
    std::size_t rosterIndex = kNotListed;  // place among the game's players
    bool awaitsTopTen = false;             // asked while its question was being settled
};

}  // namespace server
