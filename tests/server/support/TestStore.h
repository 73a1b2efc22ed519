// The store one test runs the server with, on the engine this run tests: a SQLite file in the
// test's folder, or, when the run tests PostgreSQL (PostgresProcess::SharedDir), a database of
// its own in the PostgreSQL server that the run shares, or in one the test started itself. A
// database is dropped at the end. The test reads and changes the store as a tool beside the
// server would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store/SqlStore.h"
#include "tests/server/support/PostgresProcess.h"
#include "tests/server/support/ServerProcess.h"

namespace server_test {

class TestStore {
public:
    enum class Engine { Sqlite, Postgres };
    static Engine ThisRun();

    explicit TestStore(const TempDir& dir, Engine engine = ThisRun());
    explicit TestStore(const PostgresProcess& postgres);
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    Engine Kind() const { return postgresDir_.empty() ? Engine::Sqlite : Engine::Postgres; }
    // As --store takes it.
    const std::string& Url() const { return url_; }
    std::unique_ptr<server::SqlStore> Open() const;

    // The first column of each row of a query, as text.
    std::vector<std::string> Query(const std::string& sql) const;
    std::int64_t Count(const std::string& sql) const;
    // Runs statements.
    void Change(const std::string& sql) const;

private:
    void CreateDatabase(const std::string& postgresDir);

    std::string postgresDir_;  // the PostgreSQL server's; empty for SQLite
    std::string database_;
    std::string url_;
};

}  // namespace server_test
