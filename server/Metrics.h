// What the server counts for its operator, shown by the status port's /metrics in
// Prometheus' text format, and the game under way as the operator's page shows it. The
// game's owner, the I/O threads and the status server's own threads all touch it, so each
// figure is an atomic or behind a small lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "server/LiveGame.h"

namespace server {

class Metrics {
public:
    using Clock = std::chrono::steady_clock;

    std::atomic<std::int64_t> connections{0};     // open, logged in or not
    std::atomic<std::int64_t> playersOnline{0};   // logged in
    std::atomic<std::uint64_t> logins{0};         // accepted, new accounts included
    std::atomic<std::uint64_t> loginFailures{0};  // wrong passwords, refusals and errors
    std::atomic<std::uint64_t> questionsSent{0};  // to each player, counted once per question
    std::atomic<double> storeRoundTripSeconds{0};
    std::atomic<std::int64_t> storeWritesWaiting{0};  // kept while the store does not answer
    std::atomic<double> redisRoundTripSeconds{0};
    // From this node's settlement of a question to the whole game's table, summed over questions.
    void TopTenDelay(double seconds);
    std::atomic<const char*> role{"single"};  // "single", or a node's part in a cluster

    // A broadcast starts on the owner's loop and reaches each I/O thread's players; the
    // fan-out of the last broadcast is the longest time any thread took to hand it over.
    std::uint64_t BroadcastStarted();
    void BroadcastHandedOver(std::uint64_t broadcast, Clock::time_point started);

    std::string Render() const;

    LiveGame live;

private:
    std::atomic<double> topTenDelaySum_{0};
    std::atomic<std::uint64_t> topTenDelays_{0};
    mutable std::mutex fanoutMutex_;
    std::uint64_t lastBroadcast_ = 0;
    double lastFanoutSeconds_ = 0;
    std::atomic<std::uint64_t> broadcasts_{0};
};

}  // namespace server
