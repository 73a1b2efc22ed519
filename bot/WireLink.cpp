/*
 * Drives one TCP connection on an asio loop. Connect races async_connect against a timer, Read
 * appends incoming bytes to input_ and decodes every whole message they hold, and Send queues
 * encoded messages so that only one async_write is in flight. Each handler captures generation_
 * when it starts and does nothing if Close has bumped it since. That is how Close silences every
 * pending callback of an old connection.
 */
#include "bot/WireLink.h"

namespace bot {
namespace {

// No message of the server holds a longer string; a longer one means the stream is garbled.
constexpr std::uint32_t kMaxStringLength = 1 << 20;

}  // namespace

WireLink::WireLink(asio::io_context& loop, LinkEvents& events) : socket_(loop), connectTimer_(loop), events_(events) {}

void WireLink::Connect(const asio::ip::tcp::resolver::results_type& endpoints, std::chrono::milliseconds timeout)
{
    // Closing first drops any earlier connection's socket, timer and buffers. The generation read
    // next then belongs to this attempt alone.
    Close();
    const std::uint64_t generation = generation_;
    connectTimer_.expires_after(timeout);
    // The timeout acts only if the timer was not cancelled, this attempt is still current and the
    // socket has not connected. The open_ check covers a connect that finished while the expiry
    // was already queued.
    connectTimer_.async_wait([this, generation](const asio::error_code& ec) {
        if (!ec && generation == generation_ && !open_) {
            Close();
            events_.OnConnectFailed("Connection timed out");
        }
    });
    asio::async_connect(socket_, endpoints, [this, generation](const asio::error_code& ec, const auto&) {
        if (generation != generation_)
            return;
        // Once cancelled, the timer's handler receives an error and does nothing.
        connectTimer_.cancel();
        if (ec) {
            // Close bumps the generation, so nothing else of this attempt runs afterwards.
            Close();
            events_.OnConnectFailed(ec.message());
            return;
        }
        open_ = true;
        asio::error_code ignored;
        // Turns off Nagle's delay so short messages leave at once. A failure to set it is ignored.
        socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        // The read starts before OnConnected. If that handler calls Close, the read's callback
        // then finds a new generation and stops.
        Read();
        events_.OnConnected();
    });
}

void WireLink::Close()
{
    // Bumping the generation disowns every handler already queued, including a write whose buffer
    // is cleared below.
    ++generation_;
    open_ = false;
    asio::error_code ignored;
    connectTimer_.cancel();
    socket_.close(ignored);
    input_.clear();
    output_.clear();
}

void WireLink::Fail(const std::string& why)
{
    // Fail closes before reporting, so OnClosed sees a closed link and may call Connect again.
    Close();
    events_.OnClosed(why);
}

void WireLink::Send(const wire::ToServer& message)
{
    // A message sent while no connection is open is dropped without notice.
    if (!open_)
        return;
    output_.push_back(wire::Encode(message));
    // A write starts only when the queue was empty; otherwise the running write's handler
    // continues with the next message. deque::push_back leaves the front element's address valid,
    // so the buffer in flight stays valid.
    if (output_.size() == 1)
        Write();
}

void WireLink::Write()
{
    asio::async_write(socket_, asio::buffer(output_.front()),
                      [this, generation = generation_](const asio::error_code& ec, std::size_t) {
                          if (generation != generation_)
                              return;
                          if (ec) {
                              Fail(ec.message());
                              return;
                          }
                          // async_write completes only after the whole message has gone out, so
                          // the front can be dropped here.
                          output_.pop_front();
                          if (!output_.empty())
                              Write();
                      });
}

void WireLink::Read()
{
    socket_.async_read_some(asio::buffer(readBuffer_),
                            [this, generation = generation_](const asio::error_code& ec, std::size_t size) {
                                if (generation != generation_)
                                    return;
                                if (ec) {
                                    Fail(ec == asio::error::eof ? "end of stream" : ec.message());
                                    return;
                                }
                                input_.append(readBuffer_.data(), size);
                                // used counts the bytes of the messages decoded in this pass. They
                                // are erased once, after the loop, rather than after each message.
                                std::size_t used = 0;
                                for (;;) {
                                    wire::ToClient message;
                                    const wire::DecodeResult result =
                                        wire::Decode(std::string_view(input_).substr(used), message, kMaxStringLength);
                                    if (result.status == wire::DecodeStatus::Incomplete)
                                        break;
                                    if (result.status == wire::DecodeStatus::Invalid) {
                                        Fail("the server sent a message that cannot be read: " + result.error);
                                        return;
                                    }
                                    used += result.used;
                                    events_.OnMessage(message);
                                    // A handler may have closed the link and cleared input_, so
                                    // nothing more is read or erased.
                                    if (generation != generation_)  // the handler closed this connection
                                        return;
                                }
                                // An incomplete tail stays at the front of input_ until more bytes
                                // arrive.
                                input_.erase(0, used);
                                Read();
                            });
}

}  // namespace bot
