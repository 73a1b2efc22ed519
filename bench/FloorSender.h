// The machine's floor for a fan-out: a bare sender in a process of its own, with one thread per
// core, that sends the same QUESTION bytes as the server to every player at once, on the
// server's schedule, and does nothing else. It answers each login with an empty "TOPTEN" so
// that the same simulated players can log in and play against it; whatever else they send is
// read and dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class FloorSender {
public:
    // Forks the sender, listening on port; it sends questions[i] to everybody connected at
    // i * period after the first login, over and over, until it is stopped.
    FloorSender(std::uint16_t port, unsigned threads, std::vector<std::string> questions,
                std::chrono::milliseconds period);
    ~FloorSender();  // stops it
    FloorSender(const FloorSender&) = delete;
    FloorSender& operator=(const FloorSender&) = delete;

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace bench
