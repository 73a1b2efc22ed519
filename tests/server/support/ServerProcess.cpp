#include "tests/server/support/ServerProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/DieWithParent.h"

namespace server_test {
namespace {

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& outPath, const std::string& errPath)
{
    return SpawnProgram(ServerProcess::Binary(), arguments, outPath, errPath);
}

// A program built with a sanitizer writes what it finds to its standard error, which no test
// reads in full: whatever the test saw, a report ends the test program, and shows the report.
void AbortOnSanitizerReport(const std::string& output)
{
    for (const char* marker :
         {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        if (output.find(marker) != std::string::npos) {
            std::fprintf(stderr, "a program under test reported a sanitizer finding:\n%s\n", output.c_str());
            std::abort();
        }
}

}  // namespace

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<RunAs> Unprivileged()
{
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* user = getpwnam("postgres");
    if (!user)
        throw std::runtime_error("there is no user postgres to run PostgreSQL as (apt-get install postgresql-15)");
    return RunAs{user->pw_uid, user->pw_gid};
}

namespace {

// In a forked child. A process that is root only inside a user namespace (an unprivileged
// user's test) cannot take another user's id; it takes uid 1 in a namespace of its own instead.
void Become(const RunAs& runAs)
{
    if (setgroups(0, nullptr) == 0 && setgid(runAs.gid) == 0 && setuid(runAs.uid) == 0)
        return;
    const auto write = [](const char* path, const char* text) {
        const int fd = open(path, O_WRONLY);
        const bool written = fd >= 0 && ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
        close(fd);
        return written;
    };
    if (unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny") ||
        !write("/proc/self/uid_map", "1 0 1") || !write("/proc/self/gid_map", "1 0 1"))
        _exit(126);
}

}  // namespace

pid_t SpawnProgram(const std::string& binary, const std::vector<std::string>& arguments, const std::string& outPath,
                   const std::string& errPath, std::optional<RunAs> runAs)
{
    std::vector<std::string> words = {binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (runAs)
            Become(*runAs);
        test_support::DieWithParent(parent);  // after the change of user, which clears it
        sigset_t none;                        // whatever the parent blocked
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

TempDir::TempDir()
{
    char pattern[] = "/tmp/vantix-server-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ServerProcess::Binary() { return std::string(VANTIX_BINARY_DIR) + "/vantix-server"; }

ServerProcess::ServerProcess(const std::string& logPath, const std::vector<std::string>& arguments) : logPath_(logPath)
{
    std::vector<std::string> serve = {"serve"};
    serve.insert(serve.end(), arguments.begin(), arguments.end());
    if (const char* threads = std::getenv("VANTIX_SERVER_THREADS"))
        serve.insert(serve.end(), {"--threads", threads});
    pid_ = Spawn(serve, "/dev/null", logPath_);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (Log().find("listening on") == std::string::npos) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("vantix-server ended before listening:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("vantix-server did not start listening:\n" + Log());
        std::this_thread::sleep_for(10ms);
    }
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0)
        Kill();
}

int ServerProcess::Wait()
{
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    AbortOnSanitizerReport(Log());
    return ExitStatus(status);
}

int ServerProcess::Terminate()
{
    kill(pid_, SIGTERM);
    return Wait();
}

void ServerProcess::Kill()
{
    kill(pid_, SIGKILL);
    Wait();
}

std::string ServerProcess::Log() const { return ReadFile(logPath_); }

bool ServerProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

CommandResult ServerProcess::Run(const std::vector<std::string>& arguments) { return RunProgram(Binary(), arguments); }

CommandResult RunProgram(const std::string& binary, const std::vector<std::string>& arguments)
{
    TempDir dir;
    const pid_t pid = SpawnProgram(binary, arguments, dir.Path("out"), dir.Path("err"));
    int status = 0;
    waitpid(pid, &status, 0);
    CommandResult result{ExitStatus(status), ReadFile(dir.Path("out")), ReadFile(dir.Path("err"))};
    AbortOnSanitizerReport(result.err);
    return result;
}

}  // namespace server_test
