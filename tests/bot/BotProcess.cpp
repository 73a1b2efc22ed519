#include "tests/bot/BotProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "tests/server/support/ServerProcess.h"

namespace bot_test {

std::string BotProcess::Binary() { return std::string(VANTIX_BINARY_DIR) + "/vantix-bot"; }

BotProcess::BotProcess(const std::string& logPath, const std::vector<std::string>& arguments)
    : logPath_(logPath), pid_(server_test::SpawnProgram(Binary(), arguments, "/dev/null", logPath))
{
}

BotProcess::~BotProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string BotProcess::Log() const { return server_test::ReadFile(logPath_); }

bool BotProcess::WaitForLog(const std::string& text, int times, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string log = Log();
        int found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++found;
        if (found >= times)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

std::optional<int> BotProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return server_test::ExitStatus(status);
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

int BotProcess::Terminate()
{
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return server_test::ExitStatus(status);
}

}  // namespace bot_test
