// A real PostgreSQL 15 server run by a test or a benchmark: its data, its log and its Unix
// socket in one folder, and no TCP at all (listen_addresses is empty), so that it needs no
// network. Started by root, it runs as the user postgres, since PostgreSQL refuses root. A
// test server trades durability for speed (no fsync); a benchmark's is durable.
#pragma once

#include <sys/types.h>

#include <string>

namespace server_test {

class PostgresProcess {
public:
    enum class Durability { Test, Full };

    // Makes the database cluster in dir (which must not exist yet, or be empty; where the user
    // postgres can reach it) and starts it; with no dir, in a folder of its own in /tmp that
    // goes with it.
    explicit PostgresProcess(std::string dir = {}, Durability durability = Durability::Test);
    ~PostgresProcess();
    PostgresProcess(const PostgresProcess&) = delete;
    PostgresProcess& operator=(const PostgresProcess&) = delete;

    // A libpq connection string for one of its databases.
    std::string Url(const std::string& database = "postgres") const;
    const std::string& Dir() const { return dir_; }
    pid_t Pid() const { return pid_; }
    // Whether it still runs.
    bool Running();

    // A fast shutdown, as for a restart: every connection to it ends.
    void Stop();
    // Again on the same data, once it accepts connections.
    void Start();
    // Stops it and starts it again with another durability.
    void Restart(Durability durability);

    // The server of the CTest fixture that a run's tests share, at the folder that
    // VANTIX_TEST_POSTGRES names; empty when this run tests SQLite.
    static std::string SharedDir();

private:
    std::string dir_;
    bool ownDir_;
    Durability durability_;
    pid_t pid_ = -1;
};

}  // namespace server_test
