// The built vantix-bot, run as a child process of a test (inside the test's private network
// namespace), with what it writes to standard error captured in a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bot_test {

using namespace std::chrono_literals;

class BotProcess {
public:
    BotProcess(const std::string& logPath, const std::vector<std::string>& arguments);
    ~BotProcess();
    BotProcess(const BotProcess&) = delete;
    BotProcess& operator=(const BotProcess&) = delete;

    std::string Log() const;
    // Waits until the log holds the text `times` times; returns whether it did.
    bool WaitForLog(const std::string& text, int times = 1, std::chrono::milliseconds timeout = 20s) const;
    // The exit status once the bot has ended by itself, or nothing if it runs on past the timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 20s);
    int Terminate();  // SIGTERM; returns the exit status

    static std::string Binary();

private:
    std::string logPath_;
    pid_t pid_ = -1;
};

}  // namespace bot_test
