#include "server/IoThread.h"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>

#include "server/EventLog.h"
#include "server/Session.h"

namespace server {
IoThread::IoThread(int number, asio::io_context& ownerLoop, ConnectionEvents& owner, double incompleteSeconds)
    : number_(number),
      ownerLoop_(ownerLoop),
      owner_(owner),
      incompleteSeconds_(incompleteSeconds),
      keepRunning_(asio::make_work_guard(loop_)),
      sweepTimer_(loop_)
{
}

IoThread::~IoThread() { Stop(); }

void IoThread::Start()
{
    thread_ = std::thread([this] {
        const std::string name = "vantix-io-" + std::to_string(number_);
        pthread_setname_np(pthread_self(), name.c_str());
        Sweep();
        try {
            loop_.run();
        } catch (const std::exception& error) {
            // Rethrown on the owner's loop, the error stops the server as it would on one thread.
            asio::post(ownerLoop_,
                       [what = std::string(error.what())] { throw std::runtime_error("I/O thread: " + what); });
        }
    });
}

void IoThread::Stop()
{
    if (!thread_.joinable())
        return;
    asio::post(loop_, [this] {
        sweepTimer_.cancel();
        for (auto& [id, connection] : connections_)
            connection->Close("the server is stopping");
        connections_.clear();
        keepRunning_.reset();
        loop_.stop();
    });
    thread_.join();
}

void IoThread::Serve(asio::ip::tcp::socket socket, ConnectionId id)
{
    Connection::Handler& handler = *this;
    auto connection = std::make_shared<Connection>(std::move(socket), id, handler, Session::kBeforeLogin);
    connections_.emplace(id, connection);
    connection->Start();
}

Connection* IoThread::Find(ConnectionId id)
{
    const auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

void IoThread::Sweep()
{
    const auto limit = std::chrono::duration<double>(incompleteSeconds_);
    const auto now = Connection::Clock::now();
    std::vector<Connection*> stale;
    for (auto& [id, connection] : connections_)
        if (const auto since = connection->IncompleteSince(); since && now - *since > limit)
            stale.push_back(connection.get());
    for (Connection* connection : stale)
        connection->Close("a message stayed incomplete for over " + EventLog::Seconds(incompleteSeconds_));
    const double interval = std::clamp(incompleteSeconds_ / 4, 0.05, 1.0);
    sweepTimer_.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval)));
    sweepTimer_.async_wait([this](const asio::error_code& ec) {
        if (!ec)
            Sweep();
    });
}

void IoThread::OnMessages(Connection& connection, std::vector<wire::ToServer> batch)
{
    asio::post(ownerLoop_,
               [&owner = owner_, id = connection.Id(), batch = std::move(batch)] { owner.OnMessages(id, batch); });
}

void IoThread::OnClosed(ConnectionId id, const std::string& reason)
{
    connections_.erase(id);
    asio::post(ownerLoop_, [&owner = owner_, id, reason] { owner.OnClosed(id, reason); });
}

}  // namespace server
