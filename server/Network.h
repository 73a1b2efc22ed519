// The server's connections: a listening socket on the owner's loop, and the I/O threads that
// each serve a share of the connections. It carries the owner's Outbox calls to the thread of
// each connection, and a broadcast once to each thread; the threads tell the owner what the
// connections read on the owner's loop.
#pragma once

#include <asio.hpp>

#include <memory>
#include <vector>

#include "server/EventLog.h"
#include "server/IoThread.h"
#include "server/Metrics.h"
#include "server/ServeSettings.h"
#include "server/TrustedProxies.h"
#include "server/ThreadMessages.h"

namespace server {

class Network : public Outbox {
public:
    Network(asio::io_context& ownerLoop, const ServeSettings& settings, EventLog& log, Metrics& metrics);
    ~Network() override;

    // Listens, starts the I/O threads and accepts; events go to owner from now on. Throws
    // when the address cannot be used.
    void Start(ConnectionEvents& owner);
    void StopAccepting();
    // Closes every connection and joins the I/O threads, after what the owner has said so far.
    void Stop();

    void Send(ConnectionId id, SharedBytes bytes) override;
    void SendToEach(std::span<const ConnectionId> ids, SharedBytes bytes) override;
    void Continue(ConnectionId id, InputPace pace) override;
    void Close(ConnectionId id, std::string reason) override;
    void Finish(ConnectionId id, std::string reason) override;

private:
    void Listen();
    void Accept();
    // Reads the PROXY header that a trusted proxy puts first, then admits the client it names.
    void ReadProxyHeader(asio::ip::tcp::socket socket, const std::string& proxy);
    // Tells the owner of a new client and hands its connection to the thread that serves it.
    void Admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client);
    IoThread& ThreadOf(ConnectionId id) { return *threads_[id % threads_.size()]; }
    // Runs act(connection) on the connection's thread, if it is still open there.
    template <class Act>
    void OnThreadOf(ConnectionId id, Act act);

    asio::io_context& ownerLoop_;
    const ServeSettings& settings_;
    EventLog& log_;
    Metrics& metrics_;
    const TrustedProxies proxies_;
    ConnectionEvents* owner_ = nullptr;
    std::vector<std::unique_ptr<IoThread>> threads_;  // made in Start, once the owner is known
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    ConnectionId nextId_ = 1;
    bool accepting_ = false;
};

}  // namespace server
