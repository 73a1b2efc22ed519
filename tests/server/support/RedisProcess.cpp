#include "tests/server/support/RedisProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/server/support/ServerProcess.h"

namespace server_test {
namespace {

bool Answers(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char ping[] = "PING\r\n";
        char pong[8] = {};
        answered = send(fd, ping, sizeof ping - 1, MSG_NOSIGNAL) == sizeof ping - 1 && recv(fd, pong, 7, 0) > 0 &&
                   std::string(pong).rfind("+PONG", 0) == 0;
    }
    close(fd);
    return answered;
}

}  // namespace

RedisProcess::RedisProcess(const std::string& dir, std::uint16_t port) : dir_(dir), port_(port) { Start(); }

RedisProcess::~RedisProcess() { Kill(); }

void RedisProcess::Start()
{
    // Every write is in the append-only file before it is answered, as a cluster needs.
    pid_ = SpawnProgram("/usr/bin/redis-server",
                        {"--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_, "--save", "",
                         "--appendonly", "yes", "--appendfsync", "always", "--daemonize", "no"},
                        dir_ + "/redis.log", dir_ + "/redis.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!Answers(port_)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server ended at once:\n" + ReadFile(dir_ + "/redis.log"));
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("redis-server does not answer:\n" + ReadFile(dir_ + "/redis.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void RedisProcess::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace server_test
