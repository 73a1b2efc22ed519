#include "server/cluster/ClusterLobby.h"

#include <chrono>

#include "server/Lobby.h"
#include "server/cluster/ClusterCodec.h"
#include "server/cluster/Keys.h"

namespace server {
namespace {

using cluster::Pack;
using cluster::Unpack;
namespace keys = cluster::keys;

constexpr auto kRefresh = std::chrono::seconds(1);

// A claim in the online hash is the node, the claim's number and the name, a line each
// (names hold no control characters); a name's entry in the sorted list is its folded form,
// a zero byte and the name, so that the list sorts as names compare.
// KEYS online, names, the node's names; ARGV folded name, claim, name. Returns the claim replaced.
constexpr const char* kClaim = R"lua(
local old = redis.call('HGET', KEYS[1], ARGV[1])
if old then
  local name = string.match(old, '^[^\n]*\n[^\n]*\n(.*)$')
  if name then redis.call('ZREM', KEYS[2], ARGV[1] .. '\0' .. name) end
end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
redis.call('ZADD', KEYS[2], 0, ARGV[1] .. '\0' .. ARGV[3])
redis.call('SADD', KEYS[3], ARGV[1])
return old
)lua";

// KEYS online, names, the node's names; ARGV folded name, claim, name.
constexpr const char* kRelease = R"lua(
if redis.call('HGET', KEYS[1], ARGV[1]) == ARGV[2] then
  redis.call('HDEL', KEYS[1], ARGV[1])
  redis.call('ZREM', KEYS[2], ARGV[1] .. '\0' .. ARGV[3])
end
redis.call('SREM', KEYS[3], ARGV[1])
return 1
)lua";

// KEYS online; ARGV folded name, message, the inbox channels' prefix. 0 when nobody has the name.
constexpr const char* kSend = R"lua(
local claim = redis.call('HGET', KEYS[1], ARGV[1])
if not claim then return 0 end
redis.call('PUBLISH', ARGV[3] .. string.match(claim, '^([^\n]*)\n'), ARGV[2])
return 1
)lua";

// KEYS online, names, the node's names, nodes, counts, the node's heartbeat; ARGV node.
constexpr const char* kForget = R"lua(
if redis.call('EXISTS', KEYS[6]) == 1 then return 0 end
for _, folded in ipairs(redis.call('SMEMBERS', KEYS[3])) do
  local claim = redis.call('HGET', KEYS[1], folded)
  if claim then
    local node, number, name = string.match(claim, '^([^\n]*)\n([^\n]*)\n(.*)$')
    if node == ARGV[1] then
      redis.call('HDEL', KEYS[1], folded)
      redis.call('ZREM', KEYS[2], folded .. '\0' .. name)
    end
  end
end
redis.call('DEL', KEYS[3])
redis.call('SREM', KEYS[4], ARGV[1])
redis.call('HDEL', KEYS[5], ARGV[1])
return 1
)lua";

std::string ClaimOf(const std::string& node, std::uint64_t claim, const std::string& name)
{
    return node + '\n' + std::to_string(claim) + '\n' + name;
}

}  // namespace

ClusterLobby::ClusterLobby(asio::io_context& loop, RedisLink& redis, std::string node, EventLog& log)
    : loop_(loop),
      redis_(redis),
      node_(std::move(node)),
      log_(log),
      // Claims stay unique across restarts of the node, which keep its name.
      nextClaim_(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count())),
      refresh_(loop)
{
}

ClusterLobby::~ClusterLobby() { *alive_ = false; }

void ClusterLobby::Start() { Refresh(); }

void ClusterLobby::Stop()
{
    *alive_ = false;
    refresh_.cancel();
}

void ClusterLobby::Refresh()
{
    redis_.Command({"ZRANGEBYLEX", keys::kNames, "-", "+", "LIMIT", "0", std::to_string(Lobby::kMaxListed + 1)},
                   [this, alive = alive_](std::optional<RedisReply> reply) {
                       if (!*alive || !reply || reply->type != RedisReply::Type::Array)
                           return;
                       names_.clear();
                       for (const RedisReply& entry : reply->elements) {
                           const auto zero = entry.text.find('\0');
                           if (zero != std::string::npos)
                               names_.emplace_back(entry.text.substr(0, zero), entry.text.substr(zero + 1));
                       }
                   });
    refresh_.expires_after(kRefresh);
    refresh_.async_wait([this, alive = alive_](const asio::error_code& ec) {
        if (!ec && *alive)
            Refresh();
    });
}

void ClusterLobby::Claim(Session& session)
{
    session.claim = nextClaim_++;
    const std::string folded = Lobby::Fold(session.name);
    redis_.Command(
        {"EVAL", kClaim, "3", keys::kOnline, keys::kNames, keys::NodeNames(node_), folded,
         ClaimOf(node_, session.claim, session.name), session.name},
        [this, alive = alive_, folded](std::optional<RedisReply> reply) {
            if (!*alive || !reply || reply->type != RedisReply::Type::Text)
                return;  // nobody had the name, or Redis is away: nothing to close
            const auto first = reply->text.find('\n');
            const auto second = reply->text.find('\n', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                return;
            const std::string node = reply->text.substr(0, first);
            if (node != node_)  // a session here was replaced here already
                redis_.Command({"PUBLISH", cluster::keys::Inbox(node),
                                Pack({"replace", folded, reply->text.substr(first + 1, second - first - 1)})});
        });
}

void ClusterLobby::Release(const Session& session)
{
    redis_.Command({"EVAL", kRelease, "3", keys::kOnline, keys::kNames, keys::NodeNames(node_),
                    Lobby::Fold(session.name), ClaimOf(node_, session.claim, session.name), session.name});
}

void ClusterLobby::Send(const std::string& recipient, const std::string& line, std::function<void(bool)> done)
{
    redis_.Command({"EVAL", kSend, "1", keys::kOnline, Lobby::Fold(recipient), Pack({"line", recipient, line}),
                    keys::kPrefix + "inbox:"},
                   [alive = alive_, done = std::move(done)](std::optional<RedisReply> reply) {
                       if (*alive)
                           done(reply && reply->type == RedisReply::Type::Integer && reply->integer == 1);
                   });
}

void ClusterLobby::OnInbox(const std::string& message)
{
    const auto fields = Unpack(message);
    if (!fields || fields->size() != 3 || !local_)
        return;
    if ((*fields)[0] == "line") {
        local_->Deliver((*fields)[1], (*fields)[2]);
    } else if ((*fields)[0] == "replace") {
        std::uint64_t claim = 0;
        try {
            claim = std::stoull((*fields)[2]);
        } catch (const std::exception&) {
            return;
        }
        local_->Replaced((*fields)[1], claim);
    }
}

void ClusterLobby::ForgetNode(const std::string& node)
{
    redis_.Command({"EVAL", kForget, "6", keys::kOnline, keys::kNames, keys::NodeNames(node), keys::kNodes,
                    keys::kCounts, keys::Node(node), node},
                   [this, alive = alive_, node](std::optional<RedisReply> reply) {
                       if (*alive && reply && reply->type == RedisReply::Type::Integer && reply->integer == 1)
                           log_.Write("cluster: the node " + node + " has gone; its players were taken off the list");
                   });
}

}  // namespace server
