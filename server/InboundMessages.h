// The input side of one connection, without its socket: frames the bytes a client sends into
// messages of the shared catalogue and hands them to the game's owner a batch at a time. After
// a batch it waits until the owner says go on, so that what the owner has not yet handled
// stays in the socket, and a client that sends faster than the owner handles is slowed down
// rather than buffered without bound. The I/O threads and the in-process fuzzer use it alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/MessageCatalogue.h"

namespace server {

// How much input the owner takes at once: before the login, one message at a time and short
// strings; once a player is in, whatever has arrived.
struct InputPace {
    std::uint32_t maxStringLength;
    bool oneAtATime;
};

class InboundMessages {
public:
    using Clock = std::chrono::steady_clock;

    struct Batch {
        std::vector<wire::ToServer> messages;
        std::string error;  // why the input can never be read, when it cannot
    };

    explicit InboundMessages(InputPace pace) : pace_(pace) {}

    void Append(const char* bytes, std::size_t size) { buffer_.append(bytes, size); }

    // The complete messages buffered, as many as the pace allows. Empty while the owner holds
    // the previous batch; after a batch that is not empty, waits for Continue.
    Batch Take(Clock::time_point now = Clock::now());
    void Continue(InputPace pace);
    bool Waiting() const { return waiting_; }

    // Since when the buffered bytes have been the start of a message that is not yet
    // complete; never while the owner holds a batch, since then the client is not to blame.
    std::optional<Clock::time_point> IncompleteSince() const;

    // Drops what is buffered and its memory.
    void Clear();

private:
    InputPace pace_;
    std::string buffer_;
    std::size_t needed_ = 1;  // decode again once this many bytes are buffered
    bool waiting_ = false;
    std::optional<Clock::time_point> incompleteSince_;
};

}  // namespace server
