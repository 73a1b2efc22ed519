// Everything "serve" can be told on its command line: one row per option, from which the
// settings' members and defaults, the parsing and the help text all come.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "wire/Protocol.h"

// OPTION(member, type, kind, flag, value name, default, shown default or nullptr to show
//        the value, lowest, highest, help)
// kind is Text (any string), Whole (an integer), Seconds (a number, fractions allowed),
// Networks (a list of addresses and networks) or Store (where the store is);
// numbers must lie from lowest to highest.
// A first game pause below 0, its default, is the game pause.
// clang-format off
#define VANTIX_SERVE_OPTIONS(OPTION) \
    OPTION(address, std::string, Text, "--address", "A", "", "every address", 0, 0, "listen on this address only")                                                                              \
    OPTION(port, std::uint16_t, Whole, "--port", "N", wire::kGamePort, nullptr, 1, 65535, "TCP port")                                                                                           \
    OPTION(store, std::string, Store, "--store", "URL", "sqlite:vantix.db", "`sqlite:vantix.db`, in the working directory", 0, 0, "the store: sqlite:FILE, or PostgreSQL as a postgresql:// URI or a libpq connection string; also an option of the other commands") \
    OPTION(questionSeconds, double, Seconds, "--question-seconds", "S", 30, nullptr, 0.1, 86400, "how long each question is open")                                                              \
    OPTION(settleSeconds, double, Seconds, "--settle-seconds", "S", 5, nullptr, 0, 86400, "pause after each question while the clients settle it")                                              \
    OPTION(gamePauseSeconds, double, Seconds, "--game-pause-seconds", "S", 20, nullptr, 0, 86400, "pause between games")                                                                        \
    OPTION(firstGamePauseSeconds, double, Seconds, "--first-game-pause-seconds", "S", -1, "the game pause", 0, 86400, "pause from a login that finds nobody playing to the game it starts")     \
    OPTION(questionsPerGame, int, Whole, "--questions-per-game", "N", 15, nullptr, 1, 1000, "questions in a game")                                                                              \
    OPTION(latencyAllowance, double, Seconds, "--latency-allowance", "S", 1, nullptr, 0, 86400, "network delay, there and back, for which an answer's own reported time is trusted")            \
    OPTION(incompleteSeconds, double, Seconds, "--incomplete-seconds", "S", 30, nullptr, 0.1, 86400, "a connection that leaves a message incomplete, or does not log in, for longer is closed") \
    OPTION(registrationSeconds, double, Seconds, "--registration-seconds", "S", 600, nullptr, 0.1, 86400, "a client that has not registered this long after it was asked to is closed")                  \
    OPTION(loginFailures, int, Whole, "--login-failures", "N", 10, nullptr, 1, 1000, "wrong passwords from one address within a minute after which its logins pause")                         \
    OPTION(loginPauseSeconds, double, Seconds, "--login-pause-seconds", "S", 60, nullptr, 0.1, 86400, "the first such pause; each later one from the same address lasts twice as long, up to an hour") \
    OPTION(accountsPerHour, int, Whole, "--accounts-per-hour", "N", 50, nullptr, 1, 1000000, "new accounts one address may make within an hour")                                               \
    OPTION(maxConnections, std::size_t, Whole, "--max-connections", "N", 50000, nullptr, 1, 1000000, "connections served at once")                                                             \
    OPTION(threads, unsigned, Whole, "--threads", "N", server::Cores(), "the number of cores", 1, 256, "I/O threads, each serving its share of the connections")                                  \
    OPTION(hashThreads, unsigned, Whole, "--hash-threads", "N", server::Cores(), "the number of cores", 1, 256, "threads that hash passwords, at low priority") \
    OPTION(proxyProtocol, std::string, Networks, "--proxy-protocol", "FROM", "", "off", 0, 0, "read a PROXY protocol v2 header from connections of these addresses or networks (comma-separated, such as 127.0.0.1,10.0.0.0/8) and take the client's address from it") \
    OPTION(statusPort, std::uint16_t, Whole, "--status-port", "N", 0, "none", 0, 65535, "serve /health, /metrics and the operator's page over HTTP on this port (0 for none)") \
    OPTION(statusAddress, std::string, Text, "--status-address", "A", "127.0.0.1", nullptr, 0, 0, "the status port's address") \
    OPTION(operatorTokenFile, std::string, Text, "--operator-token-file", "FILE", "operator-token", "`operator-token`, in the working directory", 0, 0, "the token that the operator's page asks for before any change; made, readable by this user only, when the file is absent") \
    OPTION(cluster, std::string, Text, "--cluster", "URL", "", "none: the server plays alone", 0, 0, "join the cluster whose nodes share this Redis (redis://host:port) and play one game with them") \
    OPTION(node, std::string, Text, "--node", "NAME", "", "the host's name and the port", 0, 0, "this node's name in the cluster, unique among its nodes")
// clang-format on

namespace server {

inline unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

struct ServeSettings {
#define VANTIX_SERVE_SETTING(member, Type, kind, flag, value, byDefault, shown, low, high, help) \
    Type member = byDefault;
    VANTIX_SERVE_OPTIONS(VANTIX_SERVE_SETTING)
#undef VANTIX_SERVE_SETTING
};

}  // namespace server
