// A real HAProxy in front of game servers, run by a test from the example configuration in
// packaging/ with the nodes and the players' address put in.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace server_test {

struct HaproxyNode {
    std::string address;  // where players are sent, "127.0.0.1:2002"
    std::uint16_t statusPort;
};

class HaproxyProcess {
public:
    // Listens for players on listenAddress:port and balances them over the nodes.
    HaproxyProcess(const std::string& dir, const std::string& listenAddress, std::uint16_t port,
                   const std::vector<HaproxyNode>& nodes);
    ~HaproxyProcess();
    HaproxyProcess(const HaproxyProcess&) = delete;
    HaproxyProcess& operator=(const HaproxyProcess&) = delete;

    std::string Log() const;
    // The example configuration with this test's addresses.
    static std::string Configuration(const std::string& listenAddress, std::uint16_t port,
                                     const std::vector<HaproxyNode>& nodes);

private:
    std::string logPath_;
    pid_t pid_ = -1;
};

}  // namespace server_test
