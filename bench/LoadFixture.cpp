#include "bench/LoadFixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/EmbeddedBank.h"
#include "server/PasswordHasher.h"
#include "server/QuestionBank.h"
#include "server/store/SqliteStore.h"
#include "tests/support/PrivateNetwork.h"

namespace bench {

CrowdOptions ParseCrowdOptions(int argc, char** argv, CrowdOptions options)
{
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc)
            throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[i + 1];
        if (option == "--players") {
            options.players.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                options.players.push_back(std::stoi(item));
        } else if (option == "--questions") {
            options.questions = std::stoi(value);
        } else if (option == "--question-seconds") {
            options.questionSeconds = std::stod(value);
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    return options;
}

std::vector<std::string> CrowdGameArguments(const CrowdOptions& options)
{
    return {"--question-seconds",   Number(options.questionSeconds),
            "--settle-seconds",     Number(kCrowdSettleSeconds),
            "--game-pause-seconds", "2",
            "--questions-per-game", "15"};
}

long EnterCrowdNetwork()
{
    const std::string error = test_support::EnterPrivateNetwork();
    if (!error.empty())
        throw std::runtime_error("it runs only in a private network namespace: " + error);
    // Each run leaves the last one's connections closing; ports for both, in this namespace
    // only (it is the benchmark's own), where the default range runs short.
    std::ofstream("/proc/sys/net/ipv4/ip_local_port_range") << "1024 65535";
    // Every player is a descriptor here and another in the sender or the server, which
    // inherit the limit.
    rlimit limit{1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {  // not allowed to raise the hard limit
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<long>(limit.rlim_cur);
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string PlayerName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "b%05d", index);
    return name;
}

void PrepareStore(const std::string& path, int players)
{
    server::PasswordHasher::Initialise();
    server::SqliteStore store(path);
    store.ImportQuestions(server::QuestionBank::Parse(server::EmbeddedBank::Text()).questions);
    server::NewAccount account;
    account.passwordHash = server::PasswordHasher::Hash("bench");
    account.country = "Benchland";
    for (int i = 0; i < players; ++i) {
        account.name = PlayerName(i);
        std::int64_t id = 0;
        store.CreateAccount(account, id);
    }
}

namespace {

// The name and the user and system seconds of a process or thread, from its stat file.
std::pair<std::string, double> CpuOf(const std::string& statPath)
{
    std::ifstream stat(statPath);
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // Fields after the name, which is in parentheses: utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12)
            user = std::stoull(field);
        if (i == 13)
            system = std::stoull(field);
    }
    return {text.substr(open + 1, close - open - 1),
            static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

// The parent of a process, from its stat file; 0 when it is gone.
pid_t ParentOf(const std::string& statPath)
{
    std::ifstream stat(statPath);
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));  // the state, then the parent
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

}  // namespace

double TreeCpuSeconds(pid_t pid)
{
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
            children.emplace(ParentOf(entry.path().string() + "/stat"), static_cast<pid_t>(std::stol(name)));
    }
    double seconds = 0;
    std::vector<pid_t> pending = {pid};
    while (!pending.empty()) {
        const pid_t next = pending.back();
        pending.pop_back();
        seconds += CpuOf("/proc/" + std::to_string(next) + "/stat").second;
        const auto [first, last] = children.equal_range(next);
        for (auto child = first; child != last; ++child)
            pending.push_back(child->second);
    }
    return seconds;
}

ProcessStats StatsOf(pid_t pid)
{
    ProcessStats stats;
    const std::string proc = "/proc/" + std::to_string(pid);
    stats.cpuSeconds = CpuOf(proc + "/stat").second;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
        const auto [name, seconds] = CpuOf(task.path().string() + "/stat");
        stats.cpuByThread[name] += seconds;
    }
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            stats.peakKiB = std::stol(line.substr(6));
        if (line.rfind("VmRSS:", 0) == 0)
            stats.residentKiB = std::stol(line.substr(6));
    }
    return stats;
}

}  // namespace bench
