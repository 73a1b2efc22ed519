// The built vantix-server as the benchmark runs it: a prepared store with many accounts, and
// what the kernel says about the server process's CPU time and memory. The process itself
// is run by the tests' ServerProcess.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct ProcessStats {
    double cpuSeconds = 0;                      // user and system time so far
    long peakKiB = 0;                           // VmHWM
    long residentKiB = 0;                       // VmRSS
    std::map<std::string, double> cpuByThread;  // seconds, by thread name
};

ProcessStats StatsOf(pid_t pid);
// The user and system seconds of a process and every process under it.
double TreeCpuSeconds(pid_t pid);

// What the benchmarks of a crowd of players are told: --players 1000,5000 --questions N
// --question-seconds S. Throws std::invalid_argument on anything else.
struct CrowdOptions {
    std::vector<int> players;
    int questions = 10;
    double questionSeconds = 3;
};
CrowdOptions ParseCrowdOptions(int argc, char** argv, CrowdOptions defaults);

// The seconds between a question's end and the next, in every crowd benchmark.
constexpr int kCrowdSettleSeconds = 1;
// The server's options for a crowd's game at the options' pace: a question every
// questionSeconds + kCrowdSettleSeconds, games of 15 with short pauses.
std::vector<std::string> CrowdGameArguments(const CrowdOptions& options);

// Into a private network of the benchmark's own, with room there for a crowd's connections:
// every local port, and as many descriptors as this process may have, which it returns.
// Throws when no private network can be made.
long EnterCrowdNetwork();

// The value below which this fraction of the values lie; 0 for none.
double Percentile(std::vector<double> values, double fraction);
// A number as %g writes it.
std::string Number(double value);

// A store at `path` with the built-in bank and `players` accounts named PlayerName(i), all
// with the password "bench" (one Argon2id hash, made once: the server still verifies every
// login in full).
void PrepareStore(const std::string& path, int players);
std::string PlayerName(int index);

}  // namespace bench
