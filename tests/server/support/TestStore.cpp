#include "tests/server/support/TestStore.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "server/store/StoreAddress.h"

namespace server_test {
namespace {

// Connects to one database of the server at dir; throws when it cannot.
std::unique_ptr<PGconn, void (*)(PGconn*)> Connect(const std::string& dir, const std::string& database)
{
    std::unique_ptr<PGconn, void (*)(PGconn*)> connection(
        PQconnectdb(("host=" + dir + " dbname=" + database + " user=postgres").c_str()), PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error("the PostgreSQL at " + dir + " does not answer (" + PQerrorMessage(connection.get()) +
                                 "); ctest starts the one a run shares, for the tests that need it");
    return connection;
}

// Runs sql; the first column of each row it returns.
std::vector<std::string> RunOn(PGconn* connection, const std::string& sql)
{
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::vector<std::string> rows;
    if (status == PGRES_TUPLES_OK)
        for (int row = 0; row < PQntuples(result); ++row)
            rows.push_back(PQgetvalue(result, row, 0));
    const std::string error = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error("query " + sql + ": " + error);
    return rows;
}

std::vector<std::string> RunOnSqlite(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::string> rows;
    const auto collect = [](void* rows, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(rows)->push_back(values[0] ? values[0] : "");
        return 0;
    };
    char* error = nullptr;
    const bool done = sqlite3_exec(db, sql.c_str(), collect, &rows, &error) == SQLITE_OK;
    const std::string problem = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (!done)
        throw std::runtime_error("query " + sql + ": " + problem);
    return rows;
}

}  // namespace

TestStore::Engine TestStore::ThisRun()
{
    return PostgresProcess::SharedDir().empty() ? Engine::Sqlite : Engine::Postgres;
}

TestStore::TestStore(const TempDir& dir, Engine engine)
{
    if (engine == Engine::Sqlite) {
        database_ = dir.Path("store.db");
        url_ = "sqlite:" + database_;
    } else {
        CreateDatabase(PostgresProcess::SharedDir());
    }
}

TestStore::TestStore(const PostgresProcess& postgres) { CreateDatabase(postgres.Dir()); }

void TestStore::CreateDatabase(const std::string& postgresDir)
{
    static std::atomic<int> made{0};
    postgresDir_ = postgresDir;
    database_ = "test_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    RunOn(Connect(postgresDir_, "postgres").get(), "CREATE DATABASE " + database_);
    url_ = "host=" + postgresDir_ + " dbname=" + database_ + " user=postgres";
}

TestStore::~TestStore()
{
    if (postgresDir_.empty())
        return;
    try {
        RunOn(Connect(postgresDir_, "postgres").get(), "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    } catch (const std::runtime_error&) {
        // the server has gone already, and the database with it
    }
}

std::unique_ptr<server::SqlStore> TestStore::Open() const { return server::StoreAddress::Parse(url_).Open(); }

std::vector<std::string> TestStore::Query(const std::string& sql) const
{
    if (postgresDir_.empty())
        return RunOnSqlite(database_, sql);
    return RunOn(Connect(postgresDir_, database_).get(), sql);
}

std::int64_t TestStore::Count(const std::string& sql) const { return std::stoll(Query(sql).at(0)); }

void TestStore::Change(const std::string& sql) const { Query(sql); }

}  // namespace server_test
