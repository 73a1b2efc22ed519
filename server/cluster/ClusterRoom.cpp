#include "server/cluster/ClusterRoom.h"

#include <cstdio>
#include <random>

#include "server/GameHost.h"
#include "server/cluster/ClusterCodec.h"
#include "server/cluster/Keys.h"

namespace server {
namespace {

using cluster::Pack;
using cluster::Unpack;
namespace keys = cluster::keys;

// A few times a second, so that a peek counts the answers of every node within half a second.
constexpr auto kBeat = std::chrono::milliseconds(250);
// The lock and a node's heartbeat last this long unless renewed: a node that dies loses the
// clock, and its players' counts, within this, and another node takes the clock a beat later.
constexpr const char* kLeaseMilliseconds = "3000";
constexpr const char* kStreamLength = "10000";
constexpr const char* kSettledSeconds = "3600";
constexpr const char* kScoresSeconds = "86400";

// KEYS clock, events; ARGV node, epoch, type, body. Written only while the node holds the lock.
constexpr const char* kPublish = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('XADD', KEYS[2], 'MAXLEN', '~', ARGV[5], '*', 'epoch', ARGV[2], 'type', ARGV[3], 'body', ARGV[4])
return 1
)lua";

// KEYS clock, state; ARGV node, then the state's fields and values.
constexpr const char* kSave = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[2], unpack(ARGV, 2))
return 1
)lua";

// KEYS clock; ARGV node, milliseconds. 1 while the node still holds the lock.
constexpr const char* kRenew = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
return redis.call('PEXPIRE', KEYS[1], ARGV[2])
)lua";

// KEYS clock; ARGV node.
constexpr const char* kRelease = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

const char* PhaseName(ClockState::Phase phase)
{
    switch (phase) {
    case ClockState::Phase::Playing:
        return "playing";
    case ClockState::Phase::Recording:
        return "recording";
    default:
        return "idle";
    }
}

ClockState ReadState(const RedisReply& reply)
{
    std::map<std::string, std::string> fields;
    for (std::size_t i = 0; i + 1 < reply.elements.size(); i += 2)
        fields[reply.elements[i].text] = reply.elements[i + 1].text;
    ClockState state;
    const auto number = [&](const char* name) -> std::int64_t {
        try {
            return std::stoll(fields[name]);
        } catch (const std::exception&) {
            return 0;
        }
    };
    state.game = number("game");
    state.phase = fields["phase"] == "playing"     ? ClockState::Phase::Playing
                  : fields["phase"] == "recording" ? ClockState::Phase::Recording
                                                   : ClockState::Phase::Idle;
    state.questions = cluster::DecodeQuestions(fields["questions"]);
    state.asked = static_cast<std::size_t>(number("asked"));
    state.ranked = number("ranked") != 0;
    state.figures = cluster::DecodeFigures(fields["figures"]);
    return state;
}

bool IsOne(const std::optional<RedisReply>& reply)
{
    return reply && reply->type == RedisReply::Type::Integer && reply->integer == 1;
}

}  // namespace

ClusterRoom::ClusterRoom(asio::io_context& loop, const ServeSettings& settings, BackgroundWork& work, EventLog& log,
                         Metrics& metrics, RedisLink& redis, std::string node, ClusterLobby& lobby)
    : loop_(loop),
      settings_(settings),
      work_(work),
      log_(log),
      metrics_(metrics),
      redis_(redis),
      node_(std::move(node)),
      lobby_(lobby),
      beat_(loop)
{
    metrics_.role = "follower";
}

ClusterRoom::~ClusterRoom() { *alive_ = false; }

void ClusterRoom::Start()
{
    // The first node of a new cluster names it, so that its games' keys differ from any
    // earlier cluster's whose store it shares.
    std::random_device random;
    char name[17];
    std::snprintf(name, sizeof name, "%08x%08x", random(), random());
    redis_.Command({"SET", keys::kClusterId, name, "NX"});
    redis_.Command({"GET", keys::kClusterId}, [this, alive = alive_](std::optional<RedisReply> reply) {
        if (*alive && reply && reply->type == RedisReply::Type::Text)
            clusterId_ = reply->text;
    });
    Beat();
}

void ClusterRoom::Stop()
{
    stopped_ = true;
    beat_.cancel();
    if (clock_) {
        clock_->Stop();
        redis_.Command({"EVAL", kRelease, "1", keys::kClock, node_});
    }
}

void ClusterRoom::Beat()
{
    if (stopped_)
        return;
    const auto sent = std::chrono::steady_clock::now();
    const std::int64_t players = host_ ? static_cast<std::int64_t>(host_->Players()) : 0;
    redis_.Command({"SET", keys::Node(node_), std::to_string(players), "PX", kLeaseMilliseconds},
                   [this, alive = alive_, sent](std::optional<RedisReply> reply) {
                       if (*alive && reply)
                           metrics_.redisRoundTripSeconds =
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
                   });
    redis_.Command({"SADD", keys::kNodes, node_});
    ReadNodes();
    if (host_) {
        const auto [game, number] = host_->OpenQuestion();
        std::vector<std::string> counts = {std::to_string(game), std::to_string(number)};
        for (const int count : host_->Counts())
            counts.push_back(std::to_string(count));
        redis_.Command({"HSET", keys::kCounts, node_, Pack(counts)});
        redis_.Command(
            {"HGETALL", keys::kCounts}, [this, alive = alive_, game, number](std::optional<RedisReply> reply) {
                if (!*alive || !reply)
                    return;
                AnswerCounts sum{};
                for (std::size_t i = 0; i + 1 < reply->elements.size(); i += 2) {
                    const std::string& node = reply->elements[i].text;
                    const auto fields = Unpack(reply->elements[i + 1].text);
                    if (node == node_ || !players_.count(node) || !fields || fields->size() != 2 + sum.size() ||
                        (*fields)[0] != std::to_string(game) || (*fields)[1] != std::to_string(number))
                        continue;
                    for (std::size_t k = 0; k < sum.size(); ++k)
                        sum[k] += std::atoi((*fields)[2 + k].c_str());
                }
                others_ = sum;
            });
    }
    if (clock_) {
        redis_.Command({"EVAL", kRenew, "1", keys::kClock, node_, kLeaseMilliseconds},
                       [this, alive = alive_](std::optional<RedisReply> reply) {
                           if (*alive && clock_ && reply && !IsOne(reply))
                               LeaveTheClock("another node holds the clock's lock");
                       });
    } else if (!takingOver_ && redis_.Up()) {
        TakeTheClock();
    }
    beat_.expires_after(kBeat);
    beat_.async_wait([this, alive = alive_](const asio::error_code& ec) {
        if (!ec && *alive)
            Beat();
    });
}

void ClusterRoom::ReadNodes()
{
    redis_.Command({"SMEMBERS", keys::kNodes}, [this, alive = alive_](std::optional<RedisReply> members) {
        if (!*alive || !members || members->type != RedisReply::Type::Array)
            return;
        std::vector<std::string> ids;
        std::vector<std::string> command = {"MGET"};
        for (const RedisReply& member : members->elements) {
            ids.push_back(member.text);
            command.push_back(keys::Node(member.text));
        }
        if (ids.empty())
            return;
        redis_.Command(command, [this, alive, ids](std::optional<RedisReply> beats) {
            if (!*alive || !beats || beats->elements.size() != ids.size())
                return;
            players_.clear();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (beats->elements[i].type == RedisReply::Type::Nil) {
                    if (clock_)  // one node, the clock's, tidies up after the dead
                        lobby_.ForgetNode(ids[i]);
                    continue;
                }
                players_[ids[i]] = std::atoll(beats->elements[i].text.c_str());
            }
            metrics_.live.PlayersByNode(players_);
        });
    });
}

void ClusterRoom::TakeTheClock()
{
    takingOver_ = true;
    redis_.Command({"SET", keys::kClock, node_, "NX", "PX", kLeaseMilliseconds},
                   [this, alive = alive_](std::optional<RedisReply> reply) {
                       if (!*alive)
                           return;
                       if (!reply || reply->type != RedisReply::Type::Status || stopped_) {
                           takingOver_ = false;
                           return;
                       }
                       redis_.Command({"INCR", keys::kEpoch}, [this, alive](std::optional<RedisReply> epoch) {
                           if (!*alive)
                               return;
                           if (!epoch || epoch->type != RedisReply::Type::Integer) {
                               takingOver_ = false;
                               return;
                           }
                           BecomeClock(epoch->integer);
                       });
                   });
}

void ClusterRoom::BecomeClock(std::int64_t epoch)
{
    redis_.Command({"HGETALL", keys::kState}, [this, alive = alive_, epoch](std::optional<RedisReply> reply) {
        if (!*alive)
            return;
        if (!reply || reply->type != RedisReply::Type::Array) {
            takingOver_ = false;
            return;
        }
        const ClockState state = ReadState(*reply);
        const auto start = [this, epoch, state](std::vector<Settlement> settled) {
            takingOver_ = false;
            if (stopped_)
                return;
            epoch_ = epoch;
            epochSeen_ = std::max(epochSeen_, epoch);
            metrics_.role = "clock";
            log_.Write("cluster: this node holds the game's clock now (epoch " + std::to_string(epoch) + ")");
            clock_ = std::make_unique<GameClock>(loop_, settings_, work_, log_, *this);
            clock_->Resume(state, std::move(settled));
            RecordWhatWasLeft();
        };
        if (state.phase != ClockState::Phase::Playing || state.ranked || state.asked == 0) {
            start({});
            return;
        }
        redis_.Command({"HGETALL", keys::Settled(state.game, static_cast<int>(state.asked))},
                       [alive, start](std::optional<RedisReply> settledReply) {
                           if (!*alive)
                               return;
                           std::vector<Settlement> settled;
                           if (settledReply)
                               for (std::size_t i = 1; i < settledReply->elements.size(); i += 2)
                                   if (auto settlement = cluster::DecodeSettlement(settledReply->elements[i].text))
                                       settled.push_back(std::move(*settlement));
                           start(std::move(settled));
                       });
    });
}

void ClusterRoom::Recording(const GameRecord& record)
{
    redis_.Command({"HSET", keys::kUnrecorded, record.key, cluster::EncodeRecord(record)});
}

void ClusterRoom::Recorded(const std::string& key) { redis_.Command({"HDEL", keys::kUnrecorded, key}); }

void ClusterRoom::RecordWhatWasLeft()
{
    redis_.Command({"HGETALL", keys::kUnrecorded}, [this, alive = alive_](std::optional<RedisReply> reply) {
        if (!*alive || !reply)
            return;
        for (std::size_t i = 1; i < reply->elements.size(); i += 2) {
            const auto record = cluster::DecodeRecord(reply->elements[i].text);
            if (!record)
                continue;
            log_.Write("cluster: writing the results of a game that the last clock could not write");
            work_.Keep(
                record->results.size() + record->asked.size() + 1,
                [record = *record](Store& store) { return store.RecordGame(record); }, [] {},
                [this, alive, key = record->key](Outcome<std::int64_t> stored) {
                    if (*alive && stored.value)
                        Recorded(key);
                });
        }
    });
}

void ClusterRoom::LeaveTheClock(const std::string& why)
{
    log_.Write("cluster: this node no longer holds the game's clock: " + why);
    clock_->Stop();
    retired_.push_back(std::move(clock_));
    metrics_.role = "follower";
}

void ClusterRoom::OnUpOrDown(bool up)
{
    if (!up) {
        others_ = {};
        if (clock_)
            LeaveTheClock("Redis is away");
    }
}

void ClusterRoom::Publish(const GameEvent& event)
{
    const auto [type, body] = cluster::EncodeEvent(event);
    redis_.Command(
        {"EVAL", kPublish, "2", keys::kClock, keys::kEvents, node_, std::to_string(epoch_), type, body, kStreamLength});
}

void ClusterRoom::Save(const ClockState& state)
{
    redis_.Command({"EVAL", kSave, "2", keys::kClock, keys::kState, node_, "game", std::to_string(state.game), "phase",
                    PhaseName(state.phase), "questions", cluster::EncodeQuestions(state.questions), "asked",
                    std::to_string(state.asked), "ranked", state.ranked ? "1" : "0", "figures",
                    cluster::EncodeFigures(state.figures)});
}

void ClusterRoom::OnEntry(const StreamEntry& entry)
{
    std::int64_t epoch = 0;
    try {
        epoch = std::stoll(entry["epoch"]);
    } catch (const std::exception&) {
        return;
    }
    if (epoch < epochSeen_)
        return;  // from a clock that has been replaced
    epochSeen_ = epoch;
    if (const auto event = cluster::DecodeEvent(entry["type"], entry["body"]); event && host_)
        host_->On(*event);
}

void ClusterRoom::Report(const Settlement& settlement)
{
    const std::string encoded = cluster::EncodeSettlement(settlement);
    const std::string key = keys::Settled(settlement.game, settlement.number);
    redis_.Command({"HSET", key, node_, encoded});
    redis_.Command({"EXPIRE", key, kSettledSeconds});
    redis_.Command({"PUBLISH", keys::kClockChannel, Pack({"settled", encoded})});
}

void ClusterRoom::Joined()
{
    const std::int64_t players = host_ ? static_cast<std::int64_t>(host_->Players()) : 0;
    redis_.Command({"PUBLISH", keys::kClockChannel, Pack({"joined", node_, std::to_string(players)})});
}

void ClusterRoom::OnClockMessage(const std::string& message)
{
    const auto fields = Unpack(message);
    if (!fields || fields->empty())
        return;
    if ((*fields)[0] == "joined" && fields->size() == 3) {
        players_[(*fields)[1]] = std::atoll((*fields)[2].c_str());
        if (clock_)
            clock_->Joined();
    } else if ((*fields)[0] == "settled" && fields->size() == 2 && clock_) {
        if (const auto settlement = cluster::DecodeSettlement((*fields)[1]))
            clock_->OnSettled(*settlement);
    }
}

std::size_t ClusterRoom::Players() const
{
    std::int64_t players = host_ ? static_cast<std::int64_t>(host_->Players()) : 0;
    for (const auto& [node, count] : players_)
        if (node != node_)
            players += count;
    return static_cast<std::size_t>(players);
}

void ClusterRoom::Checkpoint(std::int64_t game, const std::vector<Standing>& rows)
{
    if (rows.empty())
        return;
    std::vector<std::string> command = {"HSET", keys::Scores(game)};
    for (const Standing& row : rows) {
        command.push_back(std::to_string(row.accountId));
        command.push_back(cluster::EncodeStanding(row));
    }
    redis_.Command(command);
    redis_.Command({"EXPIRE", keys::Scores(game), kScoresSeconds});
}

void ClusterRoom::Restore(std::int64_t game, std::int64_t accountId, std::function<void(std::optional<Standing>)> done)
{
    redis_.Command({"HGET", keys::Scores(game), std::to_string(accountId)},
                   [alive = alive_, done = std::move(done)](std::optional<RedisReply> reply) {
                       if (*alive && reply && reply->type == RedisReply::Type::Text)
                           done(cluster::DecodeStanding(reply->text));
                   });
}

void ClusterRoom::ReadScores(std::int64_t game, std::function<void(std::vector<Standing>)> done)
{
    // Without an answer nothing is recorded: the clock leaves when Redis is away, and the one
    // that takes over records the game.
    redis_.Command({"HGETALL", keys::Scores(game)},
                   [alive = alive_, done = std::move(done)](std::optional<RedisReply> reply) {
                       if (!*alive || !reply || reply->type != RedisReply::Type::Array)
                           return;
                       std::vector<Standing> rows;
                       for (std::size_t i = 1; i < reply->elements.size(); i += 2)
                           if (auto row = cluster::DecodeStanding(reply->elements[i].text))
                               rows.push_back(std::move(*row));
                       done(std::move(rows));
                   });
}

}  // namespace server
