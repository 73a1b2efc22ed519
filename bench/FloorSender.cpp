/*
 * Runs a forked child that accepts loopback connections and, from the first accepted one on,
 * pushes the same prepared question bytes to all of them on a fixed schedule. The constructor
 * listens before forking, so a failed bind throws in the caller. Inside the child, one acceptor
 * thread deals sockets round-robin to Workers on detached threads, which share one start time.
 */
#include "bench/FloorSender.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "wire/MessageCatalogue.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// One sending thread and its share of the connections.
class Worker {
public:
    Worker() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

    void Adopt(int fd)
    {
        const std::lock_guard lock(mutex_);
        incoming_.push_back(fd);
    }

    [[noreturn]] void Run(const std::atomic<Clock::rep>& start, const std::vector<std::string>& questions,
                          std::chrono::milliseconds period)
    {
        const std::string greeting = wire::Encode(wire::to_client::TopTen{});
        std::size_t round = 0;
        for (;;) {
            TakeIncoming();
            const Clock::rep started = start.load();
            // Round number round is due (round + 1) periods after the first login: with a period
            // of 1000 ms, round 0 is due at 1 s and round 2 at 3 s. The schedule is tied to start,
            // so late sends do not shift it, and a worker that fell behind sends its overdue
            // rounds back to back.
            const auto due = Clock::time_point(Clock::duration(started)) + period * static_cast<int>(round + 1);
            const auto now = Clock::now();
            if (started != 0 && now >= due) {
                const std::string& bytes = questions[round % questions.size()];
                for (const int fd : fds_)
                    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ++round;
                continue;
            }
            // Before any login there is no due time, so it polls every 10 ms. The cast truncates,
            // so less than 1 ms left gives a zero timeout and the loop spins until the round is
            // due.
            const auto wait = started == 0 ? std::chrono::milliseconds(10)
                                           : std::min(std::chrono::milliseconds(10),
                                                      std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
            epoll_event ready[256];
            const int count = epoll_wait(epoll_, ready, 256, static_cast<int>(wait.count()));
            for (int i = 0; i < count; ++i) {
                const int fd = ready[i].data.fd;
                char drop[16384];
                while (recv(fd, drop, sizeof drop, MSG_DONTWAIT) > 0) {
                }
                // The first readable event on a socket is taken as its login and answered once
                // with the empty TopTen. Later traffic is read and dropped.
                if (greeted_.insert(fd).second)
                    send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    }

private:
    // Runs on the worker's own thread, so fds_ and greeted_ need no lock. Only incoming_ is shared
    // with the acceptor thread through Adopt.
    void TakeIncoming()
    {
        const std::lock_guard lock(mutex_);
        for (const int fd : incoming_) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
            fds_.push_back(fd);
        }
        incoming_.clear();
    }

    int epoll_;
    std::mutex mutex_;
    std::vector<int> incoming_;
    std::vector<int> fds_;
    std::unordered_set<int> greeted_;
};

[[noreturn]] void RunSender(int listener, unsigned threads, const std::vector<std::string>& questions,
                            std::chrono::milliseconds period)
{
    // Zero means no player yet, and every worker holds back questions until the first accepted
    // socket stores the clock's raw count here.
    std::atomic<Clock::rep> start{0};
    std::vector<Worker> workers(threads);
    for (Worker& worker : workers)
        std::thread([&] { worker.Run(start, questions, period); }).detach();
    for (std::size_t accepted = 0;; ++accepted) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (accepted == 0)
            start = Clock::now().time_since_epoch().count();
        // With 4 threads, the fifth connection (accepted 4) goes to worker 0.
        workers[accepted % threads].Adopt(fd);
    }
}

}  // namespace

FloorSender::FloorSender(std::uint16_t port, unsigned threads, std::vector<std::string> questions,
                         std::chrono::milliseconds period)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, SOMAXCONN) != 0)
        throw std::runtime_error(std::string("the floor sender cannot listen: ") + std::strerror(errno));
    // In the child RunSender never returns, so only the parent reaches the close. The child keeps
    // its own copy of the listener.
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0)
        RunSender(listener, threads, questions, period);
    close(listener);
}

FloorSender::~FloorSender()
{
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace bench
