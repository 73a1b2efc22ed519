/*
 * Keeps a headless chromium process open on one page and reads the page's title through the
 * DevTools HTTP endpoint on loopback. The constructor returns only once a title can be read, and
 * the destructor stops and reaps the process.
 */
#include "bench/HeadlessBrowser.h"

#include <signal.h>
#include <sys/wait.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/server/support/ServerProcess.h"

namespace bench {

HeadlessBrowser::HeadlessBrowser(const std::string& url, const std::string& folder)
{
    std::filesystem::create_directories(folder + "/profile");
    pid_ = server_test::SpawnProgram(
        "/usr/bin/chromium",
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + folder + "/profile", "--remote-debugging-port=" + std::to_string(kDevToolsPort), url},
        folder + "/chromium.log", folder + "/chromium.log");
    // Polls every 200 ms. An empty title counts as not up yet, whether chromium is still starting
    // or the endpoint does not answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Title().empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("chromium did not show " + url + " (see " + folder + "/chromium.log)");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

HeadlessBrowser::~HeadlessBrowser()
{
    kill(pid_, SIGTERM);
    // Allows about five seconds (100 tries of 50 ms) for an exit after SIGTERM. The kill below
    // succeeds only if the process was not reaped yet, and then it is killed and waited for.
    for (int tries = 0; tries < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid_, SIGKILL) == 0)
        waitpid(pid_, nullptr, 0);
}

std::string HeadlessBrowser::Title() const
{
    httplib::Client devTools("127.0.0.1", kDevToolsPort);
    const auto response = devTools.Get("/json/list");
    std::smatch title;
    // Takes the first "title" field in the target list. No response or no match yields the empty
    // string.
    if (!response || !std::regex_search(response->body, title, std::regex("\"title\": \"([^\"]*)\"")))
        return {};
    return title[1];
}

}  // namespace bench
