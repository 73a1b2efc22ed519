// A real redis-server run by a test, on loopback inside the test's private network, with
// its data in the test's folder so that a restart finds what was written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace server_test {

class RedisProcess {
public:
    RedisProcess(const std::string& dir, std::uint16_t port);
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    void Kill();   // SIGKILL, as a crash
    void Start();  // again, on the same port and data, once it answers

private:
    std::string dir_;
    std::uint16_t port_;
    pid_t pid_ = -1;
};

}  // namespace server_test
