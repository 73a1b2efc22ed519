#include "server/Network.h"

namespace server {
namespace {

// The client's address, "unknown" when the system cannot tell, and its port.
std::pair<std::string, std::string> PeerOf(const asio::ip::tcp::socket& socket)
{
    asio::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec)
        return {"unknown", "0"};
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return {address.to_string(), std::to_string(endpoint.port())};
}

}  // namespace

Network::Network(asio::io_context& ownerLoop, const ServeSettings& settings, EventLog& log)
    : ownerLoop_(ownerLoop), settings_(settings), log_(log), acceptor_(ownerLoop), acceptRetry_(ownerLoop)
{
}

Network::~Network() { Stop(); }

void Network::Start(ConnectionEvents& owner)
{
    owner_ = &owner;
    for (unsigned i = 0; i < settings_.threads; ++i)
        threads_.push_back(
            std::make_unique<IoThread>(static_cast<int>(i + 1), ownerLoop_, owner, settings_.incompleteSeconds));
    Listen();
    for (auto& thread : threads_)
        thread->Start();
    accepting_ = true;
    Accept();
}

void Network::Listen()
{
    using asio::ip::tcp;
    const auto open = [this](const tcp::endpoint& endpoint, bool dualStack) {
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        if (dualStack)
            acceptor_.set_option(asio::ip::v6_only(false));
        acceptor_.bind(endpoint);
        acceptor_.listen(asio::socket_base::max_listen_connections);
    };
    if (!settings_.address.empty()) {
        open(tcp::endpoint(asio::ip::make_address(settings_.address), settings_.port), false);
    } else {
        try {
            open(tcp::endpoint(tcp::v6(), settings_.port), true);
        } catch (const std::system_error&) {
            // No IPv6 on this host: every IPv4 address will do.
            asio::error_code ignored;
            acceptor_.close(ignored);
            open(tcp::endpoint(tcp::v4(), settings_.port), false);
        }
    }
    acceptor_.non_blocking(true);
    const auto local = acceptor_.local_endpoint();
    log_.Write("listening on " +
               (settings_.address.empty() ? std::string("every address") : local.address().to_string()) + ", port " +
               std::to_string(local.port()) + ", store " + settings_.db + ", " + std::to_string(threads_.size()) +
               (threads_.size() == 1 ? " I/O thread" : " I/O threads"));
}

void Network::StopAccepting()
{
    accepting_ = false;
    asio::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
}

void Network::Stop()
{
    StopAccepting();
    for (auto& thread : threads_)
        thread->Stop();
}

void Network::Accept()
{
    // Accepted on the owner's loop, so that an accept still pending when the server stops ends
    // with that loop; the descriptor then moves to the loop of the thread that serves it.
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (!accepting_ || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning.
            log_.Write("error: accepting a connection: " + ec.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](const asio::error_code& waited) {
                if (!waited && accepting_)
                    Accept();
            });
            return;
        }
        const ConnectionId id = nextId_++;
        const auto [address, port] = PeerOf(socket);
        if (owner_->OnOpened(id, address, address + ":" + port)) {
            IoThread& thread = ThreadOf(id);
            const auto protocol = acceptor_.local_endpoint().protocol();
            asio::ip::tcp::socket served(thread.Loop(), protocol, socket.release());
            asio::post(thread.Loop(),
                       [&thread, id, socket = std::move(served)]() mutable { thread.Serve(std::move(socket), id); });
        }
        Accept();
    });
}

template <class Act>
void Network::OnThreadOf(ConnectionId id, Act act)
{
    IoThread& thread = ThreadOf(id);
    asio::post(thread.Loop(), [&thread, id, act = std::move(act)]() mutable {
        if (Connection* connection = thread.Find(id))
            act(*connection);
    });
}

void Network::Send(ConnectionId id, SharedBytes bytes)
{
    OnThreadOf(id, [bytes = std::move(bytes)](Connection& connection) { connection.Send(*bytes); });
}

void Network::SendToEach(std::span<const ConnectionId> ids, SharedBytes bytes)
{
    std::vector<std::vector<ConnectionId>> shares(threads_.size());
    for (const ConnectionId id : ids)
        shares[id % threads_.size()].push_back(id);
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        if (shares[i].empty())
            continue;
        IoThread& thread = *threads_[i];
        asio::post(thread.Loop(), [&thread, share = std::move(shares[i]), bytes] {
            for (const ConnectionId id : share)
                if (Connection* connection = thread.Find(id))
                    connection->Send(*bytes);
        });
    }
}

void Network::Continue(ConnectionId id, InputPace pace)
{
    OnThreadOf(id, [pace](Connection& connection) { connection.Continue(pace); });
}

void Network::Close(ConnectionId id, std::string reason)
{
    OnThreadOf(id, [reason = std::move(reason)](Connection& connection) { connection.Close(reason); });
}

void Network::Finish(ConnectionId id, std::string reason)
{
    OnThreadOf(id, [reason = std::move(reason)](Connection& connection) { connection.Finish(reason); });
}

}  // namespace server
