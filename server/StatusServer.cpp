#include "server/StatusServer.h"

#include <httplib.h>

#include <stdexcept>

namespace server {
namespace {

constexpr auto kCheckInterval = std::chrono::seconds(1);
// Enough that the operator's page, reading the store, never keeps a health check waiting.
constexpr std::size_t kStatusThreads = 4;

}  // namespace

StatusServer::StatusServer(std::string address, std::uint16_t port, Metrics& metrics, EventLog& log)
    : address_(std::move(address)),
      port_(port),
      metrics_(metrics),
      log_(log),
      http_(std::make_unique<httplib::Server>())
{
    http_->new_task_queue = [] { return new httplib::ThreadPool(kStatusThreads); };
    http_->set_payload_max_length(64 * 1024);
    http_->set_read_timeout(std::chrono::seconds(5));
    http_->set_write_timeout(std::chrono::seconds(5));
    // One request per connection: a connection kept open holds one of the few threads while
    // it waits, and a browser that polls the page would keep it for good.
    http_->set_keep_alive_max_count(1);
    http_->Get("/health", [this](const httplib::Request&, httplib::Response& response) {
        const std::string problems = Problems();
        response.status = problems.empty() ? 200 : 503;
        response.set_content(problems.empty() ? "ready\n" : problems, "text/plain; charset=utf-8");
    });
    http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(metrics_.Render(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

StatusServer::~StatusServer() { Stop(); }

void StatusServer::AddCheck(std::string name, std::atomic<double>* roundTripSeconds, Check check)
{
    const std::lock_guard lock(checksMutex_);
    checks_.push_back({std::move(name), roundTripSeconds, std::move(check)});
}

std::string StatusServer::Problems()
{
    const std::lock_guard lock(checksMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (everChecked_ && now - checkedAt_ < kCheckInterval)
        return problems_;
    std::string problems;
    for (const NamedCheck& named : checks_) {
        std::string problem;
        const auto started = std::chrono::steady_clock::now();
        try {
            problem = named.check();
        } catch (const std::exception& error) {
            problem = error.what();
        }
        if (named.roundTripSeconds)
            *named.roundTripSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!problem.empty())
            problems += named.name + ": " + problem + "\n";
    }
    if (problems != problems_ || !everChecked_)
        log_.Write(problems.empty() ? "health: ready"
                                    : "health: not ready: " + problems.substr(0, problems.size() - 1));
    problems_ = problems;
    checkedAt_ = now;
    everChecked_ = true;
    return problems_;
}

void StatusServer::Start()
{
    if (!http_->bind_to_port(address_, port_))
        throw std::runtime_error("the status port " + std::to_string(port_) + " on " + address_ + " cannot be used");
    log_.Write("status on " + address_ + ", port " + std::to_string(port_));
    thread_ = std::thread([this] { http_->listen_after_bind(); });
}

void StatusServer::Stop()
{
    if (!thread_.joinable())
        return;
    http_->stop();
    thread_.join();
}

}  // namespace server
