#include "server/Metrics.h"

#include <algorithm>
#include <cstdio>

namespace server {
namespace {

void Row(std::string& text, const char* name, const char* type, const char* help, const std::string& value,
         const char* labels = "")
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + labels + " " +
            value + "\n";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

void Metrics::TopTenDelay(double seconds)
{
    // One writer, the game's owner: a plain load and store is enough.
    topTenDelaySum_ = topTenDelaySum_.load() + seconds;
    ++topTenDelays_;
}

std::uint64_t Metrics::BroadcastStarted() { return ++broadcasts_; }

void Metrics::BroadcastHandedOver(std::uint64_t broadcast, Clock::time_point started)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const std::lock_guard lock(fanoutMutex_);
    if (broadcast < lastBroadcast_)
        return;  // a newer broadcast has already been measured
    if (broadcast > lastBroadcast_) {
        lastBroadcast_ = broadcast;
        lastFanoutSeconds_ = 0;
    }
    lastFanoutSeconds_ = std::max(lastFanoutSeconds_, seconds);
}

std::string Metrics::Render() const
{
    double fanout = 0;
    {
        const std::lock_guard lock(fanoutMutex_);
        fanout = lastFanoutSeconds_;
    }
    std::string text;
    Row(text, "vantix_connections", "gauge", "Connections open, logged in or not.", std::to_string(connections.load()));
    Row(text, "vantix_players_online", "gauge", "Players logged in on this server.",
        std::to_string(playersOnline.load()));
    Row(text, "vantix_logins_total", "counter", "Logins accepted, new accounts included.",
        std::to_string(logins.load()));
    Row(text, "vantix_login_failures_total", "counter", "Logins refused: wrong passwords, paused addresses, errors.",
        std::to_string(loginFailures.load()));
    Row(text, "vantix_questions_sent_total", "counter",
        "Questions sent, each counted once however many players got it.", std::to_string(questionsSent.load()));
    Row(text, "vantix_fanout_seconds", "gauge",
        "Time from the last broadcast (a question or the winner) to the moment its last player here was handed it.",
        Number(fanout));
    Row(text, "vantix_store_round_trip_seconds", "gauge", "Time the last health check's query to the store took.",
        Number(storeRoundTripSeconds.load()));
    Row(text, "vantix_store_writes_waiting", "gauge", "Writes kept until the store answers again.",
        std::to_string(storeWritesWaiting.load()));
    Row(text, "vantix_redis_round_trip_seconds", "gauge", "Time the last health check's PING to Redis took.",
        Number(redisRoundTripSeconds.load()));
    text +=
        "# HELP vantix_topten_delay_seconds From this server's settlement of a question to the whole game's top "
        "ten (in a cluster, merged from every node's).\n# TYPE vantix_topten_delay_seconds summary\n"
        "vantix_topten_delay_seconds_sum " +
        Number(topTenDelaySum_.load()) + "\nvantix_topten_delay_seconds_count " + std::to_string(topTenDelays_.load()) +
        "\n";
    Row(text, "vantix_role", "gauge", "This server's part: single, or clock or follower in a cluster.", "1",
        (std::string("{role=\"") + role.load() + "\"}").c_str());
    return text;
}

}  // namespace server
