#include "server/Connection.h"

namespace server {
namespace {

// Bytes read from one socket per turn of the event loop, so that one busy peer cannot
// hold up the others.
constexpr std::size_t kReadBudget = 64 * 1024;
// How long a finished connection waits for the client to close its side.
constexpr auto kFinishGrace = std::chrono::seconds(2);

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, ConnectionId id, Handler& handler, InputPace pace)
    : socket_(std::move(socket)), id_(id), handler_(handler), inbound_(pace)
{
}

void Connection::Start()
{
    asio::error_code ec;
    socket_.non_blocking(true, ec);
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    WaitReadable();
}

std::optional<Connection::Clock::time_point> Connection::IncompleteSince() const
{
    return finishing_ ? std::nullopt : inbound_.IncompleteSince();
}

void Connection::WaitReadable()
{
    if (readWaiting_ || inbound_.Waiting() || closed_)
        return;
    readWaiting_ = true;
    // A read rather than a wait: asio tries it at once and leaves epoll alone when it succeeds.
    socket_.async_read_some(asio::buffer(firstBytes_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t size) {
                                self->readWaiting_ = false;
                                if (self->closed_ || ec == asio::error::operation_aborted)
                                    return;
                                if (!self->finishing_)  // a finished connection only waits for the client's close
                                    self->inbound_.Append(self->firstBytes_.data(), size);
                                self->ReadAvailable(ec);
                            });
}

void Connection::ReadAvailable(asio::error_code ec)
{
    thread_local std::array<char, kReadBudget> scratch;
    for (std::size_t taken = 0; !ec && taken < kReadBudget;) {
        const std::size_t size = socket_.read_some(asio::buffer(scratch.data(), kReadBudget - taken), ec);
        if (!ec && !finishing_)
            inbound_.Append(scratch.data(), size);
        taken += ec ? 0 : size;
    }
    const bool drained = ec == asio::error::would_block || ec == asio::error::try_again;
    HandOver();
    if (ec && !drained) {
        Close(finishing_               ? finishReason_
              : ec == asio::error::eof ? "closed by the client"
                                       : "connection lost: " + ec.message());
        return;
    }
    if (closed_ || inbound_.Waiting())
        return;  // the owner has a batch: reading goes on when it says so
    if (drained)
        WaitReadable();
    else  // more may be waiting, and epoll reports only new arrivals: come back on a later turn
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            if (!self->closed_ && !self->inbound_.Waiting() && !self->readWaiting_)
                self->ReadAvailable({});
        });
}

void Connection::HandOver()
{
    if (closed_ || finishing_)
        return;
    InboundMessages::Batch batch = inbound_.Take();
    if (!batch.error.empty())
        Close("unreadable input (" + batch.error + ")");
    else if (!batch.messages.empty())
        handler_.OnMessages(*this, std::move(batch.messages));
}

void Connection::Continue(InputPace pace)
{
    if (closed_ || finishing_)
        return;
    inbound_.Continue(pace);
    HandOver();  // what arrived meanwhile
    if (!closed_ && !inbound_.Waiting() && !readWaiting_)
        ReadAvailable({});
}

void Connection::Send(std::string_view bytes)
{
    if (closed_ || bytes.empty())
        return;
    if (output_.size() == outputSent_) {
        asio::error_code ec;
        const std::size_t n = socket_.write_some(asio::buffer(bytes.data(), bytes.size()), ec);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
            Close("connection lost: " + ec.message());
            return;
        }
        bytes.remove_prefix(ec ? 0 : n);
        if (bytes.empty())
            return;
        output_.clear();
        outputSent_ = 0;
    }
    if (output_.size() - outputSent_ + bytes.size() > kMaxUnsentBytes) {
        Close("more than " + std::to_string(kMaxUnsentBytes / 1024) + " KiB unsent: the client does not read");
        return;
    }
    if (outputSent_ > 0 && outputSent_ >= output_.size() / 2) {
        output_.erase(0, outputSent_);
        outputSent_ = 0;
    }
    output_.append(bytes);
    WaitWritable();
}

void Connection::WaitWritable()
{
    if (writeWaiting_ || closed_)
        return;
    writeWaiting_ = true;
    socket_.async_wait(asio::ip::tcp::socket::wait_write, [self = shared_from_this()](const asio::error_code& ec) {
        self->writeWaiting_ = false;
        if (!ec && !self->closed_)
            self->Flush();
    });
}

void Connection::Flush()
{
    while (outputSent_ < output_.size()) {
        asio::error_code ec;
        const std::size_t n =
            socket_.write_some(asio::buffer(output_.data() + outputSent_, output_.size() - outputSent_), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            WaitWritable();
            return;
        }
        if (ec) {
            Close("connection lost: " + ec.message());
            return;
        }
        outputSent_ += n;
    }
    output_.clear();
    output_.shrink_to_fit();
    outputSent_ = 0;
    if (finishing_)
        DrainAfterFinish();
}

void Connection::Close(const std::string& reason)
{
    if (closed_)
        return;
    closed_ = true;
    asio::error_code ec;
    socket_.close(ec);
    if (finishTimer_)
        finishTimer_->cancel();
    inbound_.Clear();
    output_.clear();
    output_.shrink_to_fit();
    // Told on a later turn, so that whoever is sending or iterating now is not disturbed.
    asio::post(socket_.get_executor(), [&handler = handler_, id = id_, reason] { handler.OnClosed(id, reason); });
}

void Connection::Finish(const std::string& reason)
{
    if (closed_ || finishing_)
        return;
    finishing_ = true;
    finishReason_ = reason;
    inbound_.Clear();
    finishTimer_ = std::make_unique<asio::steady_timer>(socket_.get_executor(), kFinishGrace);
    finishTimer_->async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (!ec)
            self->Close(self->finishReason_);
    });
    if (output_.size() == outputSent_)
        DrainAfterFinish();
}

void Connection::DrainAfterFinish()
{
    // Ending our side only after everything is sent keeps the last message from being lost
    // to a reset; what the client still sends is read and dropped until it closes.
    asio::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    inbound_.Continue({0, true});  // nothing it sends is handed over any more
    WaitReadable();
}

}  // namespace server
