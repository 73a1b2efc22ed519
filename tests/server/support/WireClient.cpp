#include "tests/server/support/WireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace server_test {

WireClient::WireClient(std::uint16_t port, int receiveBuffer, const std::string& source)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd_);
        throw std::runtime_error("cannot connect from " + source);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const std::string error = std::strerror(errno);
        close(fd_);
        throw std::runtime_error("connect: " + error);
    }
}

WireClient::~WireClient() { close(fd_); }

void WireClient::Send(const wire::ToServer& message) { SendBytes(wire::Encode(message)); }

void WireClient::SendBytes(const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
}

bool WireClient::Receive(std::chrono::milliseconds timeout)
{
    for (;;) {
        wire::ToClient message;
        const auto result = wire::Decode(buffer_, message, 1 << 20);
        if (result.status == wire::DecodeStatus::Invalid)
            throw std::runtime_error("the server sent an unreadable message: " + result.error);
        if (result.status == wire::DecodeStatus::Complete) {
            buffer_.erase(0, result.used);
            inbox_.push_back(std::move(message));
            return true;
        }
        if (closed_)
            return false;
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(timeout.count())) == 0)
            return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            closed_ = true;
        else
            buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

wire::ToClient WireClient::AwaitWhere(bool (*matches)(const wire::ToClient&), std::string_view word,
                                      std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (std::size_t checked = 0;;) {
        for (; checked < inbox_.size(); ++checked)
            if (matches(inbox_[checked])) {
                wire::ToClient message = std::move(inbox_[checked]);
                inbox_.erase(inbox_.begin() + static_cast<std::ptrdiff_t>(checked));
                return message;
            }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Receive(left))
            throw std::runtime_error(closed_
                                         ? "the server closed the connection before " + std::string(word) + " arrived"
                                         : "no " + std::string(word) + " arrived in time");
    }
}

bool WireClient::Next(wire::ToClient& message, std::chrono::milliseconds timeout)
{
    if (inbox_.empty() && !Receive(timeout))
        return false;
    message = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
}

bool WireClient::ClosedWithin(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) == 0)
            return false;
        char chunk[65536];
        if (recv(fd_, chunk, sizeof chunk, 0) <= 0)
            return true;
    }
}

void WireClient::Sync()
{
    Send(wire::to_server::TopTen{});
    Await<wire::to_client::TopTen>();
}

void WireClient::Login(const std::string& name, const std::string& password)
{
    Send(wire::to_server::Login{name, password, std::string(wire::kClientVersion)});
    Sync();
}

wire::to_server::NewPlayer WireClient::NewPlayer(const Registration& r)
{
    return {r.name, r.password, r.cleanName, r.cityState, r.country, r.email, r.team, r.info, r.sex, r.age};
}

void WireClient::Register(const Registration& registration)
{
    Send(wire::to_server::Login{registration.name, registration.password, std::string(wire::kClientVersion)});
    Await<wire::to_client::GetPlayer>();
    Send(NewPlayer(registration));
    Sync();
}

}  // namespace server_test
