// One client's TCP connection, served by one I/O thread and used only there: frames its input
// for the game's owner a batch at a time, writes what the owner sends, and enforces the limits
// that keep a hostile or stuck peer from costing the server more than a bounded amount of
// memory and time.
#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/InboundMessages.h"
#include "server/ThreadMessages.h"

namespace server {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    // Room for a few of the longest messages, so that a client that reads is never closed
    // because one long player message arrived while it was busy.
    static constexpr std::size_t kMaxUnsentBytes = 256 * 1024;

    // What a connection tells the thread that serves it.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void OnMessages(Connection& connection, std::vector<wire::ToServer> batch) = 0;
        // Called once, on a later turn of the thread's loop, after the connection has closed.
        virtual void OnClosed(ConnectionId id, const std::string& reason) = 0;
    };

    Connection(asio::ip::tcp::socket socket, ConnectionId id, Handler& handler, InputPace pace);

    void Start();

    // Hands the bytes to the socket at once as far as it takes them and queues the rest;
    // a client that lets too much queue up is closed.
    void Send(std::string_view bytes);
    void Continue(InputPace pace);
    void Close(const std::string& reason);
    void Finish(const std::string& reason);

    ConnectionId Id() const { return id_; }
    std::optional<Clock::time_point> IncompleteSince() const;

private:
    void WaitReadable();
    void ReadAvailable(asio::error_code ec);
    void HandOver();
    void WaitWritable();
    void Flush();
    void DrainAfterFinish();

    asio::ip::tcp::socket socket_;
    ConnectionId id_;
    Handler& handler_;
    InboundMessages inbound_;

    std::array<char, 256> firstBytes_;  // where a pending read puts what wakes it
    std::string output_;                // bytes the socket has not yet taken
    std::size_t outputSent_ = 0;        // of output_, already sent

    bool readWaiting_ = false;
    bool writeWaiting_ = false;
    bool finishing_ = false;
    bool closed_ = false;
    std::string finishReason_;
    std::unique_ptr<asio::steady_timer> finishTimer_;
};

}  // namespace server
