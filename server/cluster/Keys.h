// The names of what the nodes of a cluster share in Redis, all under one prefix.
#pragma once

#include <cstdint>
#include <string>

namespace server::cluster::keys {

inline const std::string kPrefix = "vantix:";
inline const std::string kClock = kPrefix + "clock";            // the clock's lock: the node that holds it
inline const std::string kEpoch = kPrefix + "epoch";            // raised at each takeover of the clock
inline const std::string kEvents = kPrefix + "events";          // the stream of game events
inline const std::string kState = kPrefix + "state";            // the clock's state, for the next clock
inline const std::string kClockChannel = kPrefix + "to-clock";  // settlements and logins, for the clock
inline const std::string kNodes = kPrefix + "nodes";            // every node that has joined
inline const std::string kCounts = kPrefix + "counts";          // each node's answers to the open question
inline const std::string kOnline = kPrefix + "online";          // folded name: node, claim, name
inline const std::string kNames = kPrefix + "names";            // folded name and name, in order
inline const std::string kClusterId = kPrefix + "cluster-id";   // made once, names the cluster's games
inline const std::string kUnrecorded = kPrefix + "unrecorded";  // games' records not yet in the store, by key

// A node's heartbeat (its players), its inbox channel, and the folded names it claims.
inline std::string Node(const std::string& node) { return kPrefix + "node:" + node; }
inline std::string Inbox(const std::string& node) { return kPrefix + "inbox:" + node; }
inline std::string NodeNames(const std::string& node) { return kPrefix + "names-of:" + node; }
// The settlements of one question, and the scores of one game.
inline std::string Settled(std::int64_t game, int number)
{
    return kPrefix + "settled:" + std::to_string(game) + ":" + std::to_string(number);
}
inline std::string Scores(std::int64_t game) { return kPrefix + "scores:" + std::to_string(game); }

}  // namespace server::cluster::keys
