// The store in one SQLite file, the embedded engine: WAL mode with synchronous=FULL, so that
// a commit survives a crash, and a schema version in PRAGMA user_version. Several processes
// may open the same file; their writes take turns.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "server/store/SqlStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStore : public SqlStore {
public:
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

protected:
    SqlRows Run(const std::string& sql, const std::vector<SqlValue>& values) override;
    void RunScript(const char* sql) override;
    void BeginTransaction(Begin kind) override;
    void Commit() override;
    void Rollback() noexcept override;
    const std::vector<const char*>& SchemaSteps() const override;
    int SchemaVersion() override;
    void SetSchemaVersion(int version) override;
    void ContinueIds() override {}  // an INTEGER PRIMARY KEY numbers on from the highest

private:
    // Throws the error of the last call, as StoreUnavailable when the file is busy or cannot
    // be read or written just now.
    [[noreturn]] void Fail(int result, const std::string& doing);

    sqlite3* db_ = nullptr;
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalize>> statements_;
};

}  // namespace server
