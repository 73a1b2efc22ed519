#include "server/Network.h"

#include "server/ProxyHeader.h"
#include "server/store/StoreAddress.h"

namespace server {
namespace {

// One PROXY header being read: the connection, what has come of the header, and the
// deadline that closes a proxy connection whose header does not arrive.
struct PendingHeader {
    explicit PendingHeader(asio::ip::tcp::socket socket)
        : socket(std::move(socket)), deadline(this->socket.get_executor())
    {
    }
    asio::ip::tcp::socket socket;
    ProxyHeader::Fixed fixed{};
    std::vector<std::uint8_t> body;
    asio::steady_timer deadline;
};

}  // namespace

Network::Network(asio::io_context& ownerLoop, const ServeSettings& settings, EventLog& log, Metrics& metrics)
    : ownerLoop_(ownerLoop),
      settings_(settings),
      log_(log),
      metrics_(metrics),
      proxies_(settings.proxyProtocol.empty() ? TrustedProxies() : TrustedProxies(settings.proxyProtocol)),
      acceptor_(ownerLoop),
      acceptRetry_(ownerLoop)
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
               std::to_string(local.port()) + ", store " + StoreAddress::Parse(settings_.store).Shown() + ", " +
               std::to_string(threads_.size()) + (threads_.size() == 1 ? " I/O thread" : " I/O threads") +
               (proxies_.Empty() ? "" : ", PROXY headers from " + settings_.proxyProtocol));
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
        asio::error_code peerError;  // set when the client has already gone: nobody to serve
        if (const auto peer = socket.remote_endpoint(peerError); !peerError) {
            if (proxies_.Trusts(peer.address()))
                ReadProxyHeader(std::move(socket), TrustedProxies::Unmapped(peer.address()).to_string());
            else
                Admit(std::move(socket), peer);
        }
        Accept();
    });
}

void Network::ReadProxyHeader(asio::ip::tcp::socket socket, const std::string& proxy)
{
    auto pending = std::make_shared<PendingHeader>(std::move(socket));
    pending->deadline.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings_.incompleteSeconds)));
    pending->deadline.async_wait([pending](const asio::error_code& ec) {
        asio::error_code ignored;
        if (!ec)
            pending->socket.close(ignored);
    });
    const auto refuse = [this, pending, proxy](const std::string& why) {
        pending->deadline.cancel();
        log_.Write("error: refused a connection from the proxy " + proxy + ": " + why);
    };
    asio::async_read(
        pending->socket, asio::buffer(pending->fixed), [=, this](const asio::error_code& ec, std::size_t size) {
            if (!accepting_)
                return;
            if (ec) {
                // A proxy that connects and closes at once (a plain TCP check) says nothing worth a line.
                if (size != 0)
                    refuse("the PROXY header ended early");
                pending->deadline.cancel();
                return;
            }
            try {
                pending->body.resize(ProxyHeader::BodySize(pending->fixed));
            } catch (const ProxyHeaderError& error) {
                return refuse(error.what());
            }
            asio::async_read(pending->socket, asio::buffer(pending->body),
                             [=, this](const asio::error_code& ec, std::size_t) {
                                 if (!accepting_)
                                     return;
                                 if (ec)
                                     return refuse("the PROXY header ended early");
                                 pending->deadline.cancel();
                                 asio::error_code peerError;
                                 const auto client = ProxyHeader::Source(pending->fixed, pending->body)
                                                         .value_or(pending->socket.remote_endpoint(peerError));
                                 if (!peerError)
                                     Admit(std::move(pending->socket), client);
                             });
        });
}

void Network::Admit(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client)
{
    const ConnectionId id = nextId_++;
    const std::string address = TrustedProxies::Unmapped(client.address()).to_string();
    if (!owner_->OnOpened(id, address, address + ":" + std::to_string(client.port())))
        return;
    IoThread& thread = ThreadOf(id);
    const auto protocol = acceptor_.local_endpoint().protocol();
    asio::ip::tcp::socket served(thread.Loop(), protocol, socket.release());
    asio::post(thread.Loop(),
               [&thread, id, socket = std::move(served)]() mutable { thread.Serve(std::move(socket), id); });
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
    const auto started = Metrics::Clock::now();
    const std::uint64_t broadcast = metrics_.BroadcastStarted();
    std::vector<std::vector<ConnectionId>> shares(threads_.size());
    for (const ConnectionId id : ids)
        shares[id % threads_.size()].push_back(id);
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        if (shares[i].empty())
            continue;
        IoThread& thread = *threads_[i];
        asio::post(thread.Loop(), [this, &thread, share = std::move(shares[i]), bytes, started, broadcast] {
            for (const ConnectionId id : share)
                if (Connection* connection = thread.Find(id))
                    connection->Send(*bytes);
            metrics_.BroadcastHandedOver(broadcast, started);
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
