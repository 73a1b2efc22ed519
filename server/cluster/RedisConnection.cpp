#include "server/cluster/RedisConnection.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <list>

namespace server {
namespace {

RedisReply Copy(const redisReply& reply)
{
    RedisReply copy;
    switch (reply.type) {
    case REDIS_REPLY_INTEGER:
        copy.type = RedisReply::Type::Integer;
        copy.integer = reply.integer;
        break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
        copy.type = reply.type == REDIS_REPLY_STRING   ? RedisReply::Type::Text
                    : reply.type == REDIS_REPLY_STATUS ? RedisReply::Type::Status
                                                       : RedisReply::Type::Error;
        copy.text.assign(reply.str, reply.len);
        break;
    case REDIS_REPLY_ARRAY:
        copy.type = RedisReply::Type::Array;
        for (std::size_t i = 0; i < reply.elements; ++i)
            copy.elements.push_back(Copy(*reply.element[i]));
        break;
    default:
        break;
    }
    return copy;
}

}  // namespace

// Lives until hiredis lets go of the connection, which may be after the RedisConnection: a
// context freed inside one of its own callbacks is freed once that callback returns.
struct RedisConnection::Events : std::enable_shared_from_this<RedisConnection::Events> {
    Events(asio::io_context& loop, Lost lost) : loop(loop), descriptor(loop), lost(std::move(lost)) {}

    asio::io_context& loop;
    redisAsyncContext* context = nullptr;  // null once hiredis has cleaned up
    asio::posix::stream_descriptor descriptor;
    bool reading = false, writing = false;
    bool readWaiting = false, writeWaiting = false;
    bool owned = true;  // false once the RedisConnection is gone: nobody to call back
    Lost lost;
    std::list<std::function<void(const std::string&)>> subscribers;

    void Arm(bool read)
    {
        bool& wanted = read ? reading : writing;
        bool& waiting = read ? readWaiting : writeWaiting;
        if (!wanted || waiting || !context)
            return;
        waiting = true;
        descriptor.async_wait(
            read ? asio::posix::stream_descriptor::wait_read : asio::posix::stream_descriptor::wait_write,
            [self = shared_from_this(), read](const asio::error_code& ec) {
                (read ? self->readWaiting : self->writeWaiting) = false;
                if (ec || !self->context || !(read ? self->reading : self->writing))
                    return;
                if (read)
                    redisAsyncHandleRead(self->context);
                else
                    redisAsyncHandleWrite(self->context);
                self->Arm(read);
            });
    }

    static Events& Of(void* data) { return **static_cast<std::shared_ptr<Events>*>(data); }

    static void AddRead(void* data)
    {
        Of(data).reading = true;
        Of(data).Arm(true);
    }
    static void DelRead(void* data) { Of(data).reading = false; }
    static void AddWrite(void* data)
    {
        Of(data).writing = true;
        Of(data).Arm(false);
    }
    static void DelWrite(void* data) { Of(data).writing = false; }
    static void Cleanup(void* data)
    {
        auto* holder = static_cast<std::shared_ptr<Events>*>(data);
        std::shared_ptr<Events> self = std::move(*holder);
        delete holder;
        const std::string why = self->context && self->context->errstr && *self->context->errstr
                                    ? self->context->errstr
                                    : "the connection was closed";
        self->context = nullptr;
        self->reading = self->writing = false;
        self->descriptor.release();  // hiredis closes the socket itself
        if (self->owned)
            asio::post(self->loop, [self, why] {
                if (self->owned && self->lost)
                    std::exchange(self->lost, nullptr)(why);
            });
    }

    static void OnReply(redisAsyncContext* context, void* reply, void* data)
    {
        std::unique_ptr<Callback> callback(static_cast<Callback*>(data));
        Events& self = Of(context->ev.data);
        if (!self.owned || !*callback)
            return;
        (*callback)(reply ? std::optional<RedisReply>(Copy(*static_cast<redisReply*>(reply))) : std::nullopt);
    }

    // A subscription's callback stays for every message; hiredis calls it with nothing at the end.
    static void OnPublished(redisAsyncContext* context, void* reply, void* data)
    {
        if (!reply || !context->ev.data || !Of(context->ev.data).owned)
            return;
        const RedisReply message = Copy(*static_cast<redisReply*>(reply));
        if (message.elements.size() == 3 && message.elements[0].text == "message")
            (*static_cast<std::function<void(const std::string&)>*>(data))(message.elements[2].text);
    }
};

RedisConnection::RedisConnection(asio::io_context& loop, const std::string& host, int port, Lost lost)
    : events_(std::make_shared<Events>(loop, std::move(lost)))
{
    redisAsyncContext* context = redisAsyncConnect(host.c_str(), port);
    if (!context || context->err) {
        const std::string why = context ? context->errstr : "out of memory";
        if (context)
            redisAsyncFree(context);
        asio::post(loop, [events = events_, why] {
            if (events->owned && events->lost)
                std::exchange(events->lost, nullptr)(why);
        });
        return;
    }
    events_->context = context;
    events_->descriptor.assign(context->c.fd);
    context->ev.data = new std::shared_ptr<Events>(events_);
    context->ev.addRead = &Events::AddRead;
    context->ev.delRead = &Events::DelRead;
    context->ev.addWrite = &Events::AddWrite;
    context->ev.delWrite = &Events::DelWrite;
    context->ev.cleanup = &Events::Cleanup;
    // hiredis learns that the connection is made from the first chance to write.
    Events::AddWrite(context->ev.data);
}

RedisConnection::~RedisConnection()
{
    events_->owned = false;
    if (events_->context)
        redisAsyncFree(events_->context);
}

bool RedisConnection::Open() const { return events_->context != nullptr; }

void RedisConnection::Command(const std::vector<std::string>& arguments, Callback callback)
{
    if (!events_->context) {
        if (callback)
            asio::post(events_->loop, [callback = std::move(callback)] { callback(std::nullopt); });
        return;
    }
    std::vector<const char*> words;
    std::vector<std::size_t> sizes;
    for (const std::string& argument : arguments) {
        words.push_back(argument.data());
        sizes.push_back(argument.size());
    }
    auto* data = new Callback(std::move(callback));
    if (redisAsyncCommandArgv(events_->context, &Events::OnReply, data, static_cast<int>(words.size()), words.data(),
                              sizes.data()) != REDIS_OK) {
        std::unique_ptr<Callback> refused(data);
        if (*refused)
            asio::post(events_->loop, [callback = std::move(*refused)] { callback(std::nullopt); });
    }
}

void RedisConnection::Subscribe(const std::string& channel, std::function<void(const std::string&)> onMessage)
{
    if (!events_->context)
        return;
    auto& handler = events_->subscribers.emplace_back(std::move(onMessage));
    const char* words[] = {"SUBSCRIBE", channel.c_str()};
    const std::size_t sizes[] = {9, channel.size()};
    redisAsyncCommandArgv(events_->context, &Events::OnPublished, &handler, 2, words, sizes);
}

}  // namespace server
