// One connection to Redis, served on an Asio loop through hiredis' asynchronous API: a command
// goes out at once, and its reply comes back as a call on the loop, in the order the commands
// were given. hiredis knows no Asio, so this class gives it the event hooks it asks for: a
// wait for readability or writability on its socket.
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct redisAsyncContext;

namespace server {

struct RedisReply {
    enum class Type { Nil, Integer, Text, Status, Error, Array };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // of Text, Status and Error
    std::vector<RedisReply> elements;
};

class RedisConnection {
public:
    // The reply, or nothing when the connection was lost first.
    using Callback = std::function<void(std::optional<RedisReply>)>;
    // Why the connection is gone; called once, on the loop, and never after the destructor.
    using Lost = std::function<void(const std::string& why)>;

    // Starts connecting at once; commands given meanwhile wait for the connection.
    RedisConnection(asio::io_context& loop, const std::string& host, int port, Lost lost);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    void Command(const std::vector<std::string>& arguments, Callback callback = {});
    // Every message published on the channel, from now on; the connection then takes no
    // other command but further subscriptions.
    void Subscribe(const std::string& channel, std::function<void(const std::string& message)> onMessage);

    bool Open() const;

private:
    struct Events;  // hiredis' event hooks on an Asio descriptor

    std::shared_ptr<Events> events_;
};

}  // namespace server
