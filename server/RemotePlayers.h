// The players of the other servers of a cluster, as one server sees them, and what those
// servers ask of this one. A server that plays alone has none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/Session.h"

namespace server {

class RemotePlayers {
public:
    virtual ~RemotePlayers() = default;
    // This server now serves the session's name: the session of that name on another server,
    // if any, is closed there. Sets the session's claim, which names this login.
    virtual void Claim(Session& session) = 0;
    // The session is gone, unless a later login has claimed its name since.
    virtual void Release(const Session& session) = 0;
    // The names online on every server, as folded name and name, alphabetical; a second old.
    virtual std::vector<std::pair<std::string, std::string>> Names() const = 0;
    // Delivers a player's line to the player of that name on another server; done(false)
    // when nobody of that name is online anywhere.
    virtual void Send(const std::string& recipient, const std::string& line, std::function<void(bool)> done) = 0;
};

// What the other servers of a cluster ask of this one.
class LocalPlayers {
public:
    virtual ~LocalPlayers() = default;
    // A line for a player here; false when nobody of that name is here.
    virtual bool Deliver(const std::string& recipient, const std::string& line) = 0;
    // A later login of the name, on another server, replaces the session of this claim.
    virtual void Replaced(const std::string& name, std::uint64_t claim) = 0;
};

}  // namespace server
