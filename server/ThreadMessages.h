// The seam between the connections and the game's owner. The owner (accounts, lobby, game,
// tables) runs on one thread; each connection lives on one of the I/O threads. They share no
// mutable state: each side only sends the other the messages below, which the threaded server
// carries across threads as posted function calls and an in-process harness calls directly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"
#include "server/InboundMessages.h"

namespace server {

using ConnectionId = std::uint64_t;
// Encoded bytes, made once and shared by every connection they go to.
using SharedBytes = std::shared_ptr<const std::string>;

// What the game's owner tells the connections. Everything said about one connection arrives
// in the order it was said; a connection that has closed ignores what still comes for it.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void Send(ConnectionId id, SharedBytes bytes) = 0;
    virtual void SendToEach(std::span<const ConnectionId> ids, SharedBytes bytes) = 0;
    // The owner has handled the last batch of the connection's input: hand over the next.
    virtual void Continue(ConnectionId id, InputPace pace) = 0;
    // Closes at once; unsent bytes are dropped.
    virtual void Close(ConnectionId id, std::string reason) = 0;
    // Sends what is queued, then ends the stream and closes once the client has seen it.
    virtual void Finish(ConnectionId id, std::string reason) = 0;
};

// What the connections tell the game's owner. OnOpened comes first and OnClosed last; between
// them a batch of input comes only after the owner's Continue for the batch before.
class ConnectionEvents {
public:
    virtual ~ConnectionEvents() = default;
    // A client has connected; address is its own, peer adds its port. False refuses it: the
    // connection is closed and nothing more is said about it.
    virtual bool OnOpened(ConnectionId id, const std::string& address, const std::string& peer) = 0;
    virtual void OnMessages(ConnectionId id, const std::vector<wire::ToServer>& batch) = 0;
    virtual void OnClosed(ConnectionId id, const std::string& reason) = 0;
};

}  // namespace server
