// One TCP connection to the game server that speaks the shared catalogue: whole messages
// out, whole messages in, on the one event loop of the process.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <string>

#include "wire/MessageCatalogue.h"

namespace bot {

class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    virtual void OnConnected() = 0;
    virtual void OnConnectFailed(const std::string& why) = 0;
    virtual void OnMessage(const wire::ToClient& message) = 0;
    // The connection ended on the server's side, or failed; it is closed.
    virtual void OnClosed(const std::string& why) = 0;
};

class WireLink {
public:
    WireLink(asio::io_context& loop, LinkEvents& events);

    // Connects to the first endpoint that answers; gives up after `timeout`.
    void Connect(const asio::ip::tcp::resolver::results_type& endpoints, std::chrono::milliseconds timeout);
    void Send(const wire::ToServer& message);
    // Closes at once; no event of this connection is reported after it.
    void Close();

private:
    void Read();
    void Write();
    void Fail(const std::string& why);

    asio::ip::tcp::socket socket_;
    asio::steady_timer connectTimer_;
    LinkEvents& events_;
    std::uint64_t generation_ = 0;  // a connection's handlers act only while it is current
    bool open_ = false;
    std::array<char, 4096> readBuffer_{};
    std::string input_;
    std::deque<std::string> output_;
};

}  // namespace bot
