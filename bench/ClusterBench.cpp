// The cluster against the server alone, side by side in one run. For each number of players,
// the same simulated players (one process, one epoll loop) play on one server alone, then on
// a cluster of one, two and three nodes of this machine sharing a redis-server, spread evenly
// over the nodes. It prints how fast a question reaches every player, how many Redis commands
// a question costs, how long after a node's settlement the whole game's top ten is there, and
// the nodes' CPU. Everything runs on loopback in a private network namespace of its own.

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench/LoadFixture.h"
#include "bench/SimulatedPlayers.h"
#include "server/ServeSettings.h"
#include "tests/server/support/RedisProcess.h"
#include "tests/server/support/ServerProcess.h"

namespace {

constexpr std::uint16_t kStatusPort = 8080;

// Nodes listen on 127.1.0.N, apart from the players' own source addresses in 127.0.0.0/24.
std::string NodeAddress(int node) { return "127.1.0." + std::to_string(node + 1); }
std::uint32_t NodeAddressValue(int node) { return 0x7F010000u + static_cast<std::uint32_t>(node + 1); }

double MetricOf(const std::string& address, const std::string& name)
{
    httplib::Client client(address, kStatusPort);
    const auto response = client.Get("/metrics");
    std::smatch match;
    if (!response || !std::regex_search(response->body, match, std::regex("\n" + name + " ([^\n]*)\n")))
        return 0;
    return std::stod(match[1]);
}

std::int64_t RedisCommands()
{
    const auto result = server_test::RunProgram("/usr/bin/redis-cli", {"-p", "6379", "INFO", "stats"});
    std::smatch match;
    return std::regex_search(result.out, match, std::regex("total_commands_processed:(\\d+)")) ? std::stoll(match[1])
                                                                                               : 0;
}

struct Row {
    std::vector<double> each, last;  // fan-out, ms
    double redisPerQuestion = 0;
    double topTenMs = 0;
    double cpuPerNode = 0;  // share of one core
};

class Benchmark {
public:
    explicit Benchmark(const bench::CrowdOptions& options) : options_(options) {}

    // nodes 0: one server alone; otherwise a cluster of so many nodes.
    Row Run(int players, int nodes)
    {
        const std::string directory = "/tmp/vantix-cluster-bench-" + std::to_string(players);
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        bench::PrepareStore(directory + "/bench.db", players);
        std::unique_ptr<server_test::RedisProcess> redis;
        if (nodes > 0)
            redis = std::make_unique<server_test::RedisProcess>(directory, 6379);
        std::vector<std::unique_ptr<server_test::ServerProcess>> servers;
        const int count = std::max(nodes, 1);
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> arguments = bench::CrowdGameArguments(options_);
            arguments.insert(arguments.end(),
                             {"--db", directory + "/bench.db", "--address", NodeAddress(i), "--status-port",
                              std::to_string(kStatusPort), "--status-address", NodeAddress(i)});
            if (nodes > 0)
                arguments.insert(arguments.end(), {"--cluster", redis->Url(), "--node", "n" + std::to_string(i)});
            servers.push_back(std::make_unique<server_test::ServerProcess>(
                directory + "/node" + std::to_string(i) + ".log", arguments));
        }
        bench::CrowdSettings settings{players, options_.questionSeconds, 42, {}};
        for (int i = 0; i < count; ++i)
            settings.servers.push_back(NodeAddressValue(i));
        bench::SimulatedPlayers crowd(settings);
        crowd.LogIn();

        std::vector<double> cpuBefore, delayBefore, delaysBefore;
        for (int i = 0; i < count; ++i) {
            cpuBefore.push_back(bench::StatsOf(servers[static_cast<std::size_t>(i)]->Pid()).cpuSeconds);
            delayBefore.push_back(MetricOf(NodeAddress(i), "vantix_topten_delay_seconds_sum"));
            delaysBefore.push_back(MetricOf(NodeAddress(i), "vantix_topten_delay_seconds_count"));
        }
        const std::int64_t commandsBefore = redis ? RedisCommands() : 0;
        const auto start = std::chrono::steady_clock::now();
        const auto deliveries = crowd.Play(options_.questions);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        Row row;
        for (const auto& delivery : deliveries) {
            row.each.insert(row.each.end(), delivery.delaysMs.begin(), delivery.delaysMs.end());
            row.last.push_back(*std::max_element(delivery.delaysMs.begin(), delivery.delaysMs.end()));
        }
        if (redis)  // less the two INFO commands of the measurement itself
            row.redisPerQuestion = static_cast<double>(RedisCommands() - commandsBefore - 1) / options_.questions;
        double delay = 0, delays = 0, cpu = 0;
        for (int i = 0; i < count; ++i) {
            delay +=
                MetricOf(NodeAddress(i), "vantix_topten_delay_seconds_sum") - delayBefore[static_cast<std::size_t>(i)];
            delays += MetricOf(NodeAddress(i), "vantix_topten_delay_seconds_count") -
                      delaysBefore[static_cast<std::size_t>(i)];
            cpu += bench::StatsOf(servers[static_cast<std::size_t>(i)]->Pid()).cpuSeconds -
                   cpuBefore[static_cast<std::size_t>(i)];
        }
        row.topTenMs = delays > 0 ? 1000 * delay / delays : 0;
        row.cpuPerNode = cpu / wall / count;
        for (auto& server : servers)
            server->Terminate();
        return row;
    }

    void Print(int players, const char* name, const Row& row)
    {
        std::printf("%8d  %-8s %9.2f %9.2f %9.2f %9.2f %12.1f %12.2f %9.1f%%\n", players, name,
                    bench::Percentile(row.each, 0.5), bench::Percentile(row.each, 0.99),
                    bench::Percentile(row.last, 0.5), bench::Percentile(row.last, 0.99), row.redisPerQuestion,
                    row.topTenMs, 100 * row.cpuPerNode);
        std::fflush(stdout);
    }

private:
    bench::CrowdOptions options_;
};

}  // namespace

int main(int argc, char** argv)
{
    try {
        const bench::CrowdOptions options = bench::ParseCrowdOptions(argc, argv, {{1000, 5000}, 6, 3});
        bench::EnterCrowdNetwork();
        std::printf(
            "vantix-server alone and as a cluster of 1, 2 and 3 nodes on this machine (%u cores), on loopback\n",
            server::Cores());
        std::printf(
            "%d questions measured per run, one every %g s; the players are one process, one thread,\n"
            "spread evenly over the nodes; the nodes share one redis-server and one store\n\n",
            options.questions, options.questionSeconds + bench::kCrowdSettleSeconds);
        std::printf(
            "fan-out in ms from the first player receiving a QUESTION to each player (each) and to the last\n"
            "(last); redis/q: Redis commands a question costs, all nodes together; top ten: ms from a node's\n"
            "settlement to the whole game's table, mean; CPU: the nodes' share of one core each\n");
        std::printf("%8s  %-8s %9s %9s %9s %9s %12s %12s %10s\n", "players", "run", "each.med", "each.p99", "last.med",
                    "last.p99", "redis/q", "top ten ms", "CPU/node");
        Benchmark benchmark(options);
        for (const int players : options.players) {
            benchmark.Print(players, "alone", benchmark.Run(players, 0));
            for (int nodes = 1; nodes <= 3; ++nodes)
                benchmark.Print(players, (std::to_string(nodes) + (nodes == 1 ? " node" : " nodes")).c_str(),
                                benchmark.Run(players, nodes));
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-cluster-bench: %s\n", error.what());
        return 1;
    }
}
