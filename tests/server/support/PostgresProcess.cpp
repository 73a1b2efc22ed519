#include "tests/server/support/PostgresProcess.h"

#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/server/support/ServerProcess.h"

namespace server_test {
namespace {

const std::string kBin = VANTIX_POSTGRES_BIN;

}  // namespace

std::string PostgresProcess::SharedDir()
{
    const char* dir = std::getenv("VANTIX_TEST_POSTGRES");
    return dir ? dir : "";
}

PostgresProcess::PostgresProcess(std::string dir, Durability durability)
    : dir_(std::move(dir)), ownDir_(dir_.empty()), durability_(durability)
{
    if (ownDir_) {
        char pattern[] = "/tmp/vantix-postgres-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
    }
    try {
        std::filesystem::create_directories(dir_);
        const auto runAs = Unprivileged();
        if (runAs && chown(dir_.c_str(), runAs->uid, runAs->gid) != 0 && errno != EINVAL)
            throw std::runtime_error("cannot give " + dir_ + " to the user postgres");
        chmod(dir_.c_str(), 0700);
        const pid_t initdb = SpawnProgram(kBin + "/initdb",
                                          {"--pgdata", dir_ + "/data", "--username", "postgres", "--auth", "trust",
                                           "--encoding", "UTF8", "--locale", "C.UTF-8", "--no-sync"},
                                          dir_ + "/initdb.log", dir_ + "/initdb.log", runAs);
        int status = 0;
        waitpid(initdb, &status, 0);
        if (ExitStatus(status) != 0)
            throw std::runtime_error("initdb failed:\n" + ReadFile(dir_ + "/initdb.log"));
        Start();
    } catch (...) {
        std::error_code ignored;
        if (ownDir_)
            std::filesystem::remove_all(dir_, ignored);
        throw;
    }
}

PostgresProcess::~PostgresProcess()
{
    Stop();
    std::error_code ignored;
    if (ownDir_)
        std::filesystem::remove_all(dir_, ignored);
}

std::string PostgresProcess::Url(const std::string& database) const
{
    return "host=" + dir_ + " dbname=" + database + " user=postgres";
}

bool PostgresProcess::Running()
{
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_)
        pid_ = -1;
    return pid_ > 0;
}

void PostgresProcess::Start()
{
    std::vector<std::string> arguments = {
        "-D", dir_ + "/data", "-c", "listen_addresses=", "-k", dir_, "-c", "max_connections=200"};
    if (durability_ == Durability::Test)
        arguments.insert(arguments.end(),
                         {"-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"});
    pid_ = SpawnProgram(kBin + "/postgres", arguments, dir_ + "/postgres.log", dir_ + "/postgres.log", Unprivileged());
    const std::string url = Url();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PQping(url.c_str()) != PQPING_OK) {
        if (!Running())
            throw std::runtime_error("postgres ended at once:\n" + ReadFile(dir_ + "/postgres.log"));
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("postgres does not answer:\n" + ReadFile(dir_ + "/postgres.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PostgresProcess::Restart(Durability durability)
{
    Stop();
    durability_ = durability;
    Start();
}

void PostgresProcess::Stop()
{
    if (!Running())
        return;
    kill(pid_, SIGINT);  // a fast shutdown
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace server_test
