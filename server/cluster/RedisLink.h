// A node's link to Redis: one connection for commands, one that reads the game's event
// stream (a blocking XREAD holds its connection) and one for the channels it listens to. A
// lost connection is made again after a pause that grows to a few seconds; the stream is
// read on from the last entry seen and the channels subscribed again, so that a Redis
// restart loses no game event. While Redis is away the log says so once, and again when it is back.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/EventLog.h"
#include "server/cluster/RedisConnection.h"

namespace server {

struct RedisAddress {
    std::string host;  // as hiredis connects to it: an IP address
    int port = 6379;
    // "redis://host:port"; the host is looked up once, here. Throws std::invalid_argument.
    static RedisAddress Parse(const std::string& url);
};

struct StreamEntry {
    std::string id;
    std::vector<std::pair<std::string, std::string>> fields;
    // The value of a field, empty when absent.
    const std::string& operator[](const std::string& name) const;
};

class RedisLink {
public:
    struct Handlers {
        std::function<void(const StreamEntry&)> onEntry;  // each entry of the stream, in order
        // each message published on one of the channels
        std::function<void(const std::string& channel, const std::string& message)> onMessage;
        std::function<void(bool up)> onUpOrDown;  // Redis reachable again, or lost
    };

    RedisLink(asio::io_context& loop, RedisAddress address, std::string stream, std::vector<std::string> channels,
              EventLog& log, Handlers handlers);
    ~RedisLink();

    // Connects, and reads the stream from after the entry `from` ("$": only what is added from now on).
    void Start(const std::string& from);
    void Stop();

    // Given nothing at once when Redis is away.
    void Command(const std::vector<std::string>& arguments, RedisConnection::Callback callback = {});
    bool Up() const { return up_; }

private:
    void Connect();
    void Lost(const std::string& why);
    void StartAtTheEnd(unsigned generation);
    void ReadStream();

    asio::io_context& loop_;
    RedisAddress address_;
    std::string stream_;
    std::vector<std::string> channels_;
    EventLog& log_;
    Handlers handlers_;
    std::unique_ptr<RedisConnection> commands_;
    std::unique_ptr<RedisConnection> reader_;
    std::unique_ptr<RedisConnection> subscriber_;
    std::string lastId_;
    bool up_ = false;
    bool stopped_ = true;
    bool reading_ = false;
    std::chrono::milliseconds retryDelay_{0};
    std::chrono::steady_clock::time_point downSince_;
    asio::steady_timer retry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for callbacks that outlive a generation
    unsigned generation_ = 0;
};

}  // namespace server
