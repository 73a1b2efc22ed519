// Whether the store answers, as the connections that use it find out. However many reads and
// writes fail meanwhile, the log says once that the store stopped answering and once that it
// answers again, with what happened in between: the logins refused, the writes kept and
// written, any dropped. Any thread may tell it.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "server/EventLog.h"
#include "server/Metrics.h"

namespace server {

class StoreHealth {
public:
    StoreHealth(EventLog& log, Metrics& metrics) : log_(log), metrics_(metrics) {}

    void Failed(const std::string& error);
    void Answered();

    void LoginRefused();
    // How many writes wait for the store now.
    void Waiting(std::size_t writes);
    // Writes that waited for the store and are written now that it answers again.
    void KeptWritten(std::size_t writes);
    // A write the store did not take, with no room left to keep it.
    void Dropped(std::size_t waitingRows);
    // Kept writes that a server stopping while the store does not answer leaves unwritten.
    void Lost(std::size_t writes);

private:
    using Clock = std::chrono::steady_clock;

    std::mutex mutex_;
    EventLog& log_;
    Metrics& metrics_;
    bool down_ = false;
    Clock::time_point downSince_;
    std::size_t refused_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace server
