// The store in a PostgreSQL database, through libpq, for operators who run PostgreSQL and for
// several servers that share one store. The connection is given as libpq takes it (a
// postgresql:// URI or a key=value string; what it leaves out comes from the PG* environment
// variables). A lost connection is made again at the next call, outside a transaction. The
// schema's version is kept in the table vantix_schema.
#pragma once

#include <string>
#include <unordered_map>

#include "server/store/SqlStore.h"

struct pg_conn;
struct pg_result;

namespace server {

class PostgresStore : public SqlStore {
public:
    explicit PostgresStore(const std::string& connection);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

protected:
    SqlRows Run(const std::string& sql, const std::vector<SqlValue>& values) override;
    void RunScript(const char* sql) override;
    void BeginTransaction(Begin kind) override;
    void Commit() override;
    void Rollback() noexcept override;
    const std::vector<const char*>& SchemaSteps() const override;
    int SchemaVersion() override;
    void SetSchemaVersion(int version) override;
    void ContinueIds() override;

private:
    // Connects again when the connection was lost, unless a transaction was under way on it.
    void Connected();
    // Throws the result's error, if it holds one, and frees it either way.
    void Check(pg_result* result, const std::string& doing);
    // Lets the next transaction that takes its turn have it.
    void EndTurn() noexcept;

    pg_conn* connection_ = nullptr;
    bool inTransaction_ = false;
    bool inTurn_ = false;
    std::unordered_map<std::string, std::string> prepared_;  // by statement, its name on this connection
};

}  // namespace server
