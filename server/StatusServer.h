// The operator's port: /health, which a load balancer checks, and /metrics in Prometheus'
// text format, served over HTTP by cpp-httplib on a few threads of its own, apart from the
// game's owner and the players' connections. Other pages (the operator's page) add their
// routes before Start.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/EventLog.h"
#include "server/Metrics.h"

namespace httplib {
class Server;
}

namespace server {

class StatusServer {
public:
    // Asks something the server needs whether it answers: empty when it does, otherwise what
    // is wrong. Called on the status server's threads, never on the game's.
    using Check = std::function<std::string()>;

    StatusServer(std::string address, std::uint16_t port, Metrics& metrics, EventLog& log);
    ~StatusServer();
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    // Each check's time is kept in roundTripSeconds, unless that is null.
    void AddCheck(std::string name, std::atomic<double>* roundTripSeconds, Check check);
    httplib::Server& Routes() { return *http_; }

    // Binds (throws when it cannot) and serves on threads of its own.
    void Start();
    void Stop();

private:
    // The checks' verdict, asked at most once a second however often /health is read.
    std::string Problems();

    std::string address_;
    std::uint16_t port_;
    Metrics& metrics_;
    EventLog& log_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;

    std::mutex checksMutex_;
    struct NamedCheck {
        std::string name;
        std::atomic<double>* roundTripSeconds;
        Check check;
    };
    std::vector<NamedCheck> checks_;
    std::chrono::steady_clock::time_point checkedAt_{};
    std::string problems_;
    bool everChecked_ = false;
};

}  // namespace server
