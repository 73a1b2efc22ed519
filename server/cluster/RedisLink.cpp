#include "server/cluster/RedisLink.h"

#include <netdb.h>

#include <charconv>
#include <stdexcept>

namespace server {
namespace {

constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::seconds(2);
// How long one XREAD waits before it asks again, so that a silent stream is noticed as alive.
constexpr const char* kReadBlockMilliseconds = "1000";
constexpr const char* kReadCount = "100";

}  // namespace

RedisAddress RedisAddress::Parse(const std::string& url)
{
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0)
        throw std::invalid_argument("\"" + url + "\" is not a redis://host:port address");
    std::string rest = url.substr(scheme.size());
    if (const auto slash = rest.find('/'); slash != std::string::npos)
        rest.resize(slash);
    RedisAddress address;
    std::string host = rest;
    const auto colon = rest.rfind(':');
    const auto bracket = rest.rfind(']');
    // An IPv6 host stands in brackets, so that its own colons are not taken for the port's.
    const bool hasPort =
        colon != std::string::npos && (bracket == std::string::npos ? rest.find(':') == colon : colon > bracket);
    if (hasPort) {
        host = rest.substr(0, colon);
        const std::string port = rest.substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        if (port.empty() || end != port.data() + port.size() || error != std::errc() || address.port < 1 ||
            address.port > 65535)
            throw std::invalid_argument("\"" + url + "\" has no port number after its host");
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw std::invalid_argument("the Redis host \"" + host + "\" cannot be found");
    char text[NI_MAXHOST];
    const int failed = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
    freeaddrinfo(found);
    if (failed)
        throw std::invalid_argument("the Redis host \"" + host + "\" has no usable address");
    address.host = text;
    return address;
}

const std::string& StreamEntry::operator[](const std::string& name) const
{
    static const std::string kNone;
    for (const auto& [field, value] : fields)
        if (field == name)
            return value;
    return kNone;
}

RedisLink::RedisLink(asio::io_context& loop, RedisAddress address, std::string stream,
                     std::vector<std::string> channels, EventLog& log, Handlers handlers)
    : loop_(loop),
      address_(std::move(address)),
      stream_(std::move(stream)),
      channels_(std::move(channels)),
      log_(log),
      handlers_(std::move(handlers)),
      retry_(loop)
{
}

RedisLink::~RedisLink()
{
    *alive_ = false;
    Stop();
}

void RedisLink::Start(const std::string& from)
{
    lastId_ = from;
    stopped_ = false;
    Connect();
}

void RedisLink::Stop()
{
    stopped_ = true;
    retry_.cancel();
    commands_.reset();
    reader_.reset();
    subscriber_.reset();
}

void RedisLink::Connect()
{
    const unsigned generation = ++generation_;
    const auto lost = [this, generation, alive = alive_](const std::string& why) {
        if (*alive && generation == generation_)
            Lost(why);
    };
    commands_ = std::make_unique<RedisConnection>(loop_, address_.host, address_.port, lost);
    reader_ = std::make_unique<RedisConnection>(loop_, address_.host, address_.port, lost);
    subscriber_ = std::make_unique<RedisConnection>(loop_, address_.host, address_.port, lost);
    for (const std::string& channel : channels_)
        subscriber_->Subscribe(channel, [this, channel](const std::string& message) {
            if (handlers_.onMessage)
                handlers_.onMessage(channel, message);
        });
    // The link is up once Redis has answered; the stream is read from then on.
    commands_->Command({"PING"}, [this, generation, alive = alive_](std::optional<RedisReply> reply) {
        if (!*alive || generation != generation_ || !reply || reply->type == RedisReply::Type::Error)
            return;
        const bool wasDown = !up_;
        up_ = true;
        retryDelay_ = std::chrono::milliseconds(0);
        if (wasDown && downSince_ != std::chrono::steady_clock::time_point{})
            log_.Write("redis: back after " +
                       EventLog::Seconds(
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - downSince_).count()));
        downSince_ = {};
        reading_ = false;
        if (lastId_ == "$")
            StartAtTheEnd(generation);
        else
            ReadStream();
        if (wasDown && handlers_.onUpOrDown)
            handlers_.onUpOrDown(true);
    });
}

void RedisLink::Lost(const std::string& why)
{
    const bool wasUp = up_;
    up_ = false;
    ++generation_;  // whatever the old connections still say is ignored
    if (downSince_ == std::chrono::steady_clock::time_point{}) {
        downSince_ = std::chrono::steady_clock::now();
        log_.Write("redis: " + why + "; serving this node's players alone until it is back");
    }
    commands_.reset();
    reader_.reset();
    subscriber_.reset();
    if (wasUp && handlers_.onUpOrDown)
        handlers_.onUpOrDown(false);
    if (stopped_)
        return;
    retryDelay_ = std::min<std::chrono::milliseconds>(std::max(retryDelay_ * 2, std::chrono::milliseconds(kFirstRetry)),
                                                      kLongestRetry);
    retry_.expires_after(retryDelay_);
    retry_.async_wait([this, alive = alive_](const asio::error_code& ec) {
        if (!ec && *alive && !stopped_) {
            Connect();
        }
    });
}

void RedisLink::Command(const std::vector<std::string>& arguments, RedisConnection::Callback callback)
{
    if (up_ && commands_) {
        commands_->Command(arguments, std::move(callback));
    } else if (callback) {
        asio::post(loop_, [callback = std::move(callback)] { callback(std::nullopt); });
    }
}

void RedisLink::StartAtTheEnd(unsigned generation)
{
    // "$" in every XREAD would miss what is added between two of them: read on from the last
    // entry there is now.
    commands_->Command({"XREVRANGE", stream_, "+", "-", "COUNT", "1"},
                       [this, generation, alive = alive_](std::optional<RedisReply> reply) {
                           if (!*alive || generation != generation_ || !reply)
                               return;
                           lastId_ = !reply->elements.empty() && !reply->elements[0].elements.empty()
                                         ? reply->elements[0].elements[0].text
                                         : "0-0";
                           ReadStream();
                       });
}

void RedisLink::ReadStream()
{
    if (reading_ || !up_ || !reader_)
        return;
    reading_ = true;
    const unsigned generation = generation_;
    reader_->Command({"XREAD", "COUNT", kReadCount, "BLOCK", kReadBlockMilliseconds, "STREAMS", stream_, lastId_},
                     [this, generation, alive = alive_](std::optional<RedisReply> reply) {
                         if (!*alive || generation != generation_)
                             return;
                         reading_ = false;
                         if (!reply)
                             return;  // the connection is lost: Lost() reconnects and reads on from lastId_
                         if (reply->type == RedisReply::Type::Error) {
                             log_.Write("error: redis: reading " + stream_ + ": " + reply->text);
                         } else if (reply->type == RedisReply::Type::Array) {
                             for (const RedisReply& stream : reply->elements) {
                                 if (stream.elements.size() != 2)
                                     continue;
                                 for (const RedisReply& item : stream.elements[1].elements) {
                                     if (item.elements.size() != 2)
                                         continue;
                                     StreamEntry entry{item.elements[0].text, {}};
                                     const auto& values = item.elements[1].elements;
                                     for (std::size_t i = 0; i + 1 < values.size(); i += 2)
                                         entry.fields.emplace_back(values[i].text, values[i + 1].text);
                                     lastId_ = entry.id;
                                     if (handlers_.onEntry)
                                         handlers_.onEntry(entry);
                                     if (!*alive || generation != generation_)
                                         return;
                                 }
                             }
                         }
                         ReadStream();
                     });
}

}  // namespace server
