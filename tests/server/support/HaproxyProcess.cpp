#include "tests/server/support/HaproxyProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <regex>
#include <stdexcept>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"

namespace server_test {

std::string HaproxyProcess::Configuration(const std::string& listenAddress, std::uint16_t port,
                                          const std::vector<HaproxyNode>& nodes)
{
    std::string text = ReadFile(std::string(VANTIX_SOURCE_DIR) + "/packaging/haproxy.cfg");
    if (text.empty())
        throw std::runtime_error("packaging/haproxy.cfg is missing");
    // The example's limits are a large machine's; a test keeps within this one's descriptors.
    text = std::regex_replace(text, std::regex(R"(maxconn \d+)"), "maxconn 2000");
    text = std::regex_replace(text, std::regex(R"(\n *log [^\n]*)"), "");
    text = std::regex_replace(text, std::regex(R"(\n *option tcplog)"), "");
    text = std::regex_replace(text, std::regex(R"(bind :2\n)"),
                              "bind " + listenAddress + ":" + std::to_string(port) + "\n");
    std::string servers;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        servers += "    server node" + std::to_string(i + 1) + " " + nodes[i].address + " check port " +
                   std::to_string(nodes[i].statusPort) + "\n";
    text = std::regex_replace(text, std::regex(R"((    server [^\n]*\n)+)"), servers);
    return text;
}

HaproxyProcess::HaproxyProcess(const std::string& dir, const std::string& listenAddress, std::uint16_t port,
                               const std::vector<HaproxyNode>& nodes)
    : logPath_(dir + "/haproxy.log")
{
    const std::string config = dir + "/haproxy.cfg";
    WriteFile(config, Configuration(listenAddress, port, nodes));
    pid_ = SpawnProgram("/usr/sbin/haproxy", {"-f", config, "-db"}, logPath_, logPath_);
}

HaproxyProcess::~HaproxyProcess()
{
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string HaproxyProcess::Log() const { return ReadFile(logPath_); }

}  // namespace server_test
