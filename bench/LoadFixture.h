// The built vantix-server as the benchmark runs it: a prepared store with many accounts, and
// what the kernel says about the server process's CPU time and memory. The process itself
// is run by the tests' ServerProcess.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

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

// A store at `path` with the built-in bank and `players` accounts named PlayerName(i), all
// with the password "bench" (one Argon2id hash, made once: the server still verifies every
// login in full).
void PrepareStore(const std::string& path, int players);
std::string PlayerName(int index);

}  // namespace bench
