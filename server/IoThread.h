// One I/O thread: an event loop of its own and its share of the connections. Its connections
// are touched only on this thread; other threads reach them by posting to its loop. What the
// connections read goes to the game's owner as messages posted to the owner's loop.
#pragma once

#include <asio.hpp>

#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/Connection.h"
#include "server/ThreadMessages.h"

namespace server {

class IoThread : private Connection::Handler {
public:
    // owner is told on ownerLoop; a message left incomplete for incompleteSeconds closes its connection.
    IoThread(int number, asio::io_context& ownerLoop, ConnectionEvents& owner, double incompleteSeconds);
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& Loop() { return loop_; }
    void Start();
    // Closes every connection and ends the thread, after everything posted before.
    void Stop();

    // On this thread: starts serving a new connection, and finds one still open.
    void Serve(asio::ip::tcp::socket socket, ConnectionId id);
    Connection* Find(ConnectionId id);

private:
    void Sweep();
    void OnMessages(Connection& connection, std::vector<wire::ToServer> batch) override;
    void OnClosed(ConnectionId id, const std::string& reason) override;

    int number_;
    asio::io_context& ownerLoop_;
    ConnectionEvents& owner_;
    double incompleteSeconds_;
    asio::io_context loop_{1};
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning_;
    asio::steady_timer sweepTimer_;
    std::unordered_map<ConnectionId, std::shared_ptr<Connection>> connections_;
    std::thread thread_;
};

}  // namespace server
