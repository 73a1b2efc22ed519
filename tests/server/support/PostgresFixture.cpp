// vantix-test-postgres start DIR | stop DIR: the PostgreSQL server that the tests of one CTest
// run share, run by the run's fixture (postgres.start, postgres.stop). "start" makes the
// server in DIR and leaves a keeper process behind it, in a session and a private network of
// its own, then returns once the server answers. The keeper stops the server and removes DIR
// when "stop" asks, and also when the process that ran "start" (CTest) has ended, however it
// ended, so that the server never outlives the run.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/server/support/PostgresProcess.h"

namespace {

using server_test::PostgresProcess;

std::string KeeperFile(const std::string& dir) { return dir + ".keeper"; }

pid_t ReadKeeper(const std::string& dir)
{
    std::ifstream in(KeeperFile(dir));
    pid_t pid = -1;
    in >> pid;
    return in ? pid : -1;
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Ends the keeper of dir, if one runs, and waits until it has cleaned up.
int Stop(const std::string& dir)
{
    const pid_t keeper = ReadKeeper(dir);
    if (Alive(keeper)) {
        kill(keeper, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Alive(keeper) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Alive(keeper)) {
            std::fprintf(stderr, "vantix-test-postgres: the keeper %d does not end\n", static_cast<int>(keeper));
            return 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::remove(KeeperFile(dir), ignored);
    return 0;
}

// The keeper: runs the server until told to stop or until the run has gone. Reports on
// `ready` whether the server started: "ok", or the error.
[[noreturn]] void Keep(const std::string& dir, pid_t run, int ready)
{
    setsid();  // out of the run's process group, so that the end of "start" does not end it
    const int log = open((dir + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);  // CTest waits for the test's output to close
    dup2(log, STDERR_FILENO);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::string outcome = "ok";
    int status = 0;
    try {
        // A network of its own: the server listens on nothing but its Unix socket anyway.
        const uid_t user = geteuid();
        if (unshare(user == 0 ? CLONE_NEWNET : CLONE_NEWNET | CLONE_NEWUSER) != 0)
            throw std::runtime_error(std::string("unshare of the network namespace: ") + std::strerror(errno));
        if (user != 0) {  // the same user in the new user namespace, which PostgreSQL runs as
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << user << " " << user << " 1";
        }
        PostgresProcess postgres(dir);
        std::ofstream(KeeperFile(dir)) << getpid() << "\n";
        (void)!write(ready, outcome.data(), outcome.size());
        close(ready);
        const timespec second{1, 0};
        while (Alive(run) && postgres.Running() && sigtimedwait(&signals, nullptr, &second) < 0)
            ;
        if (!postgres.Running())
            std::fprintf(stderr, "the shared PostgreSQL ended before its run\n");
    } catch (const std::exception& error) {
        outcome = error.what();
        (void)!write(ready, outcome.data(), outcome.size());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::remove(KeeperFile(dir), ignored);
    if (status == 0)
        std::filesystem::remove(dir + ".log", ignored);
    _exit(status);
}

int Start(const std::string& dir)
{
    Stop(dir);  // what an interrupted run may have left
    const pid_t run = getppid();
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return 1;
    const pid_t keeper = fork();
    if (keeper == 0) {
        close(pipe[0]);
        Keep(dir, run, pipe[1]);
    }
    close(pipe[1]);
    std::string outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(n));
    if (outcome == "ok") {
        std::printf("PostgreSQL runs in %s, kept by process %d\n", dir.c_str(), static_cast<int>(keeper));
        return 0;
    }
    std::fprintf(stderr, "vantix-test-postgres: %s\n", outcome.empty() ? "the keeper ended" : outcome.c_str());
    waitpid(keeper, nullptr, 0);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "start")
        return Start(argv[2]);
    if (command == "stop")
        return Stop(argv[2]);
    std::fprintf(stderr, "usage: vantix-test-postgres start|stop DIR\n");
    return 2;
}
