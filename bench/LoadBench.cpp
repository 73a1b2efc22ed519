// Load benchmark of vantix-server against the machine's own floor. For each number of players,
// the same simulated players (one process, one epoll loop) first play against a bare sender
// that only sends the same QUESTION bytes on the same schedule with one thread per core (the
// floor), then against the real server with a fresh store of that many accounts. It prints how
// fast each gets a question to every player and the ratio of the two, the server's CPU share
// and memory per connection, and how fast it logs players in for each size of its hashing pool.
// With --page it also plays the server's questions in blocks, with the operator's live view open
// in headless chromium and without, in turn, and compares the two. Everything runs on loopback
// in a private network namespace that the benchmark makes itself.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/FloorSender.h"
#include "bench/HeadlessBrowser.h"
#include "bench/LoadFixture.h"
#include "bench/SimulatedPlayers.h"
#include "server/EmbeddedBank.h"
#include "server/QuestionBank.h"
#include "server/ServeSettings.h"
#include "tests/server/support/ServerProcess.h"
#include "wire/Cp1252.h"
#include "wire/MessageCatalogue.h"

namespace {

constexpr int kLoginSample = 200;  // logins per size of the hashing pool
constexpr int kPageBlocks = 4;     // with --page: without the page, with it, without, with
constexpr std::uint16_t kStatusPort = 8080;

// Delays of one run: from the first player to each player, and to the last one, per question.
struct FanOut {
    std::vector<double> each;
    std::vector<double> last;
};

FanOut Measure(const std::vector<bench::Delivery>& deliveries)
{
    FanOut fanOut;
    for (const auto& delivery : deliveries) {
        fanOut.each.insert(fanOut.each.end(), delivery.delaysMs.begin(), delivery.delaysMs.end());
        fanOut.last.push_back(*std::max_element(delivery.delaysMs.begin(), delivery.delaysMs.end()));
    }
    return fanOut;
}

// One run against a sender: its fan-out and its CPU share of each core.
struct Measured {
    FanOut fanOut;
    double cpuPerCore = 0;
};

struct ServerMeasured {
    Measured measured;
    std::string threads;  // the CPU share of each of its threads, as a line of text
    double kibPerConnection = 0;
    double loginsPerSecond = 0;
    // With --page: the same while the operator's live view was open, and chromium's CPU share
    // of one core meanwhile.
    std::optional<Measured> withPage;
    std::string pageThreads;
    double browserCpu = 0;
};

void PrintRow(int players, const char* name, const Measured& measured, const std::string& more)
{
    const FanOut& fanOut = measured.fanOut;
    const double cpuPerCore = measured.cpuPerCore;
    std::printf("%8d  %-6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.1f%% %s\n", players, name,
                bench::Percentile(fanOut.each, 0.5), bench::Percentile(fanOut.each, 0.99),
                bench::Percentile(fanOut.each, 1.0), bench::Percentile(fanOut.last, 0.5),
                bench::Percentile(fanOut.last, 0.99), bench::Percentile(fanOut.last, 1.0), 100.0 * cpuPerCore,
                more.c_str());
    std::fflush(stdout);
}

// The questions of the built-in bank as the server sends them (answers in bank order).
std::vector<std::string> BankQuestions(int count)
{
    std::vector<std::string> encoded;
    const auto bank = server::QuestionBank::Parse(server::EmbeddedBank::Text()).questions;
    for (int i = 0; i < count && i < static_cast<int>(bank.size()); ++i) {
        const auto& question = bank[static_cast<std::size_t>(i)];
        wire::to_client::Question message;
        message.question = cp1252::FromUtf8(question.question);
        const auto answers = wire::Answers(message);
        *answers[0] = cp1252::FromUtf8(question.correct);
        for (std::size_t k = 0; k < question.wrong.size(); ++k)
            *answers[k + 1] = cp1252::FromUtf8(question.wrong[k]);
        message.correctAnswer = 1;
        message.questionNumber = i + 1;
        message.category = question.category;
        encoded.push_back(wire::Encode(message));
    }
    return encoded;
}

class Benchmark {
public:
    Benchmark(const bench::CrowdOptions& options, bool page) : options_(options), page_(page) {}

    void LoginScaling()
    {
        std::printf("logins/s, each a full Argon2id check, %d logins per size of the hashing pool:", kLoginSample);
        for (unsigned threads = 1; threads <= server::Cores(); ++threads) {
            const std::string directory = Directory("logins-" + std::to_string(threads));
            bench::PrepareStore(directory + "/bench.db", kLoginSample);
            server_test::ServerProcess server(directory + "/server.log", {"--db", directory + "/bench.db",
                                                                          "--hash-threads", std::to_string(threads)});
            bench::SimulatedPlayers crowd({kLoginSample, options_.questionSeconds, 7});
            std::printf("  %u thread%s %.1f", threads, threads == 1 ? "" : "s", kLoginSample / crowd.LogIn());
            std::fflush(stdout);
        }
        std::printf("\n\n");
    }

    // The floor is measured before and after the server, and the server compared with both
    // together, so that a change in the rest of the machine's load weighs on neither side alone.
    void Run(int players)
    {
        const Measured floorBefore = Floor(players);
        const ServerMeasured server = Server(players);
        const Measured floorAfter = Floor(players);
        FanOut floor = floorBefore.fanOut;
        floor.each.insert(floor.each.end(), floorAfter.fanOut.each.begin(), floorAfter.fanOut.each.end());
        floor.last.insert(floor.last.end(), floorAfter.fanOut.last.begin(), floorAfter.fanOut.last.end());

        PrintRow(players, "floor", floorBefore, "");
        char more[160];
        std::snprintf(more, sizeof more, "%8.2fx %9.2f %9.1f",
                      bench::Percentile(server.measured.fanOut.last, 0.99) / bench::Percentile(floor.last, 0.99),
                      server.kibPerConnection, server.loginsPerSecond);
        PrintRow(players, "server", server.measured, more);
        if (server.withPage) {
            std::snprintf(more, sizeof more, "%8.2fx",
                          bench::Percentile(server.withPage->fanOut.last, 0.99) / bench::Percentile(floor.last, 0.99));
            PrintRow(players, "+page", *server.withPage, more);
        }
        PrintRow(players, "floor", floorAfter, "");
        std::printf("%s\n", server.threads.c_str());
        if (server.withPage) {
            std::printf("%s\n", server.pageThreads.c_str());
            const auto ratio = [&](double fraction) {
                return bench::Percentile(server.withPage->fanOut.last, fraction) /
                       bench::Percentile(server.measured.fanOut.last, fraction);
            };
            std::printf(
                "                 the live view open in chromium (%.1f%% of a core) against the same server without "
                "it: last.med %.3fx, last.p99 %.3fx, each.p99 %.3fx\n",
                100.0 * server.browserCpu, ratio(0.5), ratio(0.99),
                bench::Percentile(server.withPage->fanOut.each, 0.99) /
                    bench::Percentile(server.measured.fanOut.each, 0.99));
        }
        std::fflush(stdout);
    }

private:
    static std::string Directory(const std::string& name)
    {
        const std::string directory = "/tmp/vantix-load-bench-" + name;
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        return directory;
    }

    Measured Floor(int players)
    {
        const auto period =
            std::chrono::milliseconds(static_cast<int>(1000 * (options_.questionSeconds + bench::kCrowdSettleSeconds)));
        bench::FloorSender sender(wire::kGamePort, server::Cores(), BankQuestions(options_.questions + 2), period);
        bench::SimulatedPlayers crowd({players, options_.questionSeconds, 42});
        crowd.LogIn();
        return Play(crowd, sender.Pid()).measured;
    }

    ServerMeasured Server(int players)
    {
        const std::string directory = Directory(std::to_string(players));
        const std::string db = directory + "/bench.db";
        bench::PrepareStore(db, players);
        std::vector<std::string> arguments = bench::CrowdGameArguments(options_);
        arguments.insert(arguments.end(), {"--db", db});
        if (page_)
            arguments.insert(arguments.end(), {"--status-port", std::to_string(kStatusPort), "--operator-token-file",
                                               directory + "/operator-token"});
        server_test::ServerProcess server(directory + "/server.log", arguments);
        bench::SimulatedPlayers crowd({players, options_.questionSeconds, 42});
        // Memory per connection from the second half of the logins, after every fixed cost.
        const int half = players / 2;
        double loginSeconds = crowd.LogIn(half);
        const long halfKiB = bench::StatsOf(server.Pid()).residentKiB;
        loginSeconds += crowd.LogIn();
        const long allKiB = bench::StatsOf(server.Pid()).residentKiB;

        ServerMeasured result = page_ ? WithAndWithoutPage(crowd, server.Pid(), directory) : Play(crowd, server.Pid());
        server.Terminate();
        result.kibPerConnection = static_cast<double>(allKiB - halfKiB) / (players - half);
        result.loginsPerSecond = players / loginSeconds;
        return result;
    }

    // Blocks of questions without the operator's live view and with it open in a browser, in
    // turn, on the same server and the same players, so that both meet the machine alike.
    ServerMeasured WithAndWithoutPage(bench::SimulatedPlayers& crowd, pid_t server, const std::string& directory)
    {
        ServerMeasured without;
        ServerMeasured with;
        double browserSeconds = 0;
        double withSeconds = 0;
        for (int block = 0; block < kPageBlocks; ++block) {
            if (block % 2 == 0) {
                crowd.Play(1);  // the players catch up with what came while the browser stopped
                Merge(without, Play(crowd, server));
                continue;
            }
            const bench::HeadlessBrowser browser("http://127.0.0.1:" + std::to_string(kStatusPort) + "/#live",
                                                 directory + "/browser");
            crowd.Play(1);  // and while it started
            const double cpuBefore = bench::TreeCpuSeconds(browser.Pid());
            const auto start = std::chrono::steady_clock::now();
            Merge(with, Play(crowd, server));
            const std::string title = browser.Title();
            if (title.rfind("Q", 0) != 0)
                throw std::runtime_error("the live view did not follow the game: its title is \"" + title + "\"");
            browserSeconds += bench::TreeCpuSeconds(browser.Pid()) - cpuBefore;
            withSeconds += Seconds(start);
        }
        without.withPage = with.measured;
        without.pageThreads = std::regex_replace(with.threads, std::regex("while playing"), "with the page open");
        without.browserCpu = browserSeconds / withSeconds;
        return without;
    }

    // Adds a block's delays to those of the other blocks of its side; the sender's CPU share is
    // their mean, the threads' that of the first.
    static void Merge(ServerMeasured& into, ServerMeasured block)
    {
        FanOut& fanOut = into.measured.fanOut;
        fanOut.each.insert(fanOut.each.end(), block.measured.fanOut.each.begin(), block.measured.fanOut.each.end());
        fanOut.last.insert(fanOut.last.end(), block.measured.fanOut.last.begin(), block.measured.fanOut.last.end());
        into.measured.cpuPerCore += block.measured.cpuPerCore / (kPageBlocks / 2);
        if (into.threads.empty())
            into.threads = block.threads;
    }

    // The crowd plays against the sender with this process id; with the sender's CPU share.
    ServerMeasured Play(bench::SimulatedPlayers& crowd, pid_t sender)
    {
        const auto before = bench::StatsOf(sender);
        const auto start = std::chrono::steady_clock::now();
        ServerMeasured result;
        result.measured.fanOut = Measure(crowd.Play(options_.questions));
        const double wall = Seconds(start);
        const auto after = bench::StatsOf(sender);
        result.measured.cpuPerCore = (after.cpuSeconds - before.cpuSeconds) / wall / server::Cores();
        result.threads = "                 threads of the server while playing, share of one core each:";
        for (const auto& [name, seconds] : after.cpuByThread)
            result.threads += " " + name + " " +
                              bench::Number(std::round(1000.0 * (seconds - before.cpuByThread.at(name)) / wall) / 10) +
                              "%";
        return result;
    }

    static double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    bench::CrowdOptions options_;
    bool page_;  // measure the server with the operator's live view open too
};

}  // namespace

int main(int argc, char** argv)
{
    try {
        // --page is this benchmark's own; the rest are a crowd's options.
        std::vector<char*> crowdArguments(argv, argv + argc);
        const auto page = std::find(crowdArguments.begin() + 1, crowdArguments.end(), std::string("--page"));
        const bool withPage = page != crowdArguments.end();
        if (withPage)
            crowdArguments.erase(page);
        bench::CrowdOptions options =
            bench::ParseCrowdOptions(static_cast<int>(crowdArguments.size()), crowdArguments.data(), {});
        const long descriptors = bench::EnterCrowdNetwork();
        if (options.players.empty())
            options.players = {1000, 10000, static_cast<int>(descriptors) - 100};

        std::printf("vantix-server against the floor of this machine (%u cores), on loopback\n", server::Cores());
        std::printf(
            "floor: a bare sender with %u threads sending the same QUESTION bytes to the same players,\n"
            "measured before and after the server; the server's ratio is to both floor runs together\n",
            server::Cores());
        std::printf("%d questions measured per run, one every %g s; the players are one process, one thread\n\n",
                    options.questions, options.questionSeconds + bench::kCrowdSettleSeconds);
        Benchmark benchmark(options, withPage);
        benchmark.LoginScaling();
        std::printf(
            "fan-out in ms from the first player receiving a QUESTION to each player (each) and to the "
            "last (last)\n");
        std::printf("CPU: the sender's share of each core while playing; KiB/conn: server memory per connection\n");
        std::printf("%8s  %-6s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "players", "run", "each.med", "each.p99",
                    "each.max", "last.med", "last.p99", "last.max", "CPU/core", "p99/floor", "KiB/conn", "logins/s");
        for (const int players : options.players)
            benchmark.Run(players);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-load-bench: %s\n", error.what());
        return 1;
    }
}
