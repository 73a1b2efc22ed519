// The store written once in the SQL that both engines understand: every query of the server
// and of the operator's commands, the schema's upgrade, and the copy of a whole store from one
// engine to another. An engine (SqliteStore, PostgresStore) runs the statements on its
// connection and brings its schema, transactions and the few things it does its own way.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "server/store/SqlRows.h"
#include "server/store/Store.h"

namespace server {

struct TableCount {
    std::string table;
    std::int64_t rows = 0;
};

class SqlStore : public Store {
public:
    void Ping() override;
    std::optional<Account> FindAccount(const std::string& name) override;
    CreateOutcome CreateAccount(const NewAccount& account, std::int64_t& id) override;
    std::optional<Profile> LoadProfile(const std::string& name) override;
    std::vector<AccountSummary> ListAccounts() override;
    ImportCounts ImportQuestions(const std::vector<BankQuestion>& questions) override;
    std::int64_t CountQuestions() override;
    std::int64_t CountStored(const std::vector<BankQuestion>& questions) override;
    std::vector<StoredQuestion> DrawQuestions(int count) override;
    std::vector<QuestionFigures> ListQuestions() override;
    std::string Retire(std::int64_t id) override;
    std::int64_t SubmitQuestion(const Submission& submission,
                                int pendingLimit = std::numeric_limits<int>::max()) override;
    std::vector<PendingQuestion> ListPending() override;
    std::string Approve(std::int64_t id, const std::string& category) override;
    std::string Reject(std::int64_t id) override;
    std::int64_t RecordGame(const GameRecord& game) override;
    HallOfFameRows LoadHallOfFame(const std::vector<std::string>& days) override;

    // The rows of each table, in the order they are copied.
    std::vector<TableCount> CountTables();
    // Copies every row of source, ids and password hashes as they are, into this store,
    // which must hold nothing yet, in one transaction; then checks that each table holds as
    // many rows as the source's did. Throws StoreError when it cannot.
    std::vector<TableCount> CopyFrom(SqlStore& source);

    // The key under which an account's name is unique: its ASCII letters in lower case.
    static std::string NameKey(const std::string& name);

protected:
    enum class Begin { Write, OneAtATime, Snapshot };

    SqlStore();

    // Runs one statement, its values in place of its ? marks, and returns its rows.
    virtual SqlRows Run(const std::string& sql, const std::vector<SqlValue>& values = {}) = 0;
    // Runs statements that take no values, one after another.
    virtual void RunScript(const char* sql) = 0;
    // Write: a transaction that writes. OneAtATime: one that waits until no other connection
    // to the store has one of its own (the draw, an import, the schema's upgrade). Snapshot: one
    // that only reads, and sees the store as it was at its start.
    virtual void BeginTransaction(Begin kind) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // The schema: the steps that bring a store from nothing to each version in turn.
    virtual const std::vector<const char*>& SchemaSteps() const = 0;
    virtual int SchemaVersion() = 0;
    virtual void SetSchemaVersion(int version) = 0;
    // After rows were written with ids of their own: new ones are numbered on from the highest.
    virtual void ContinueIds() = 0;

    // Takes the schema steps that the store lacks, each in a transaction of its own. An
    // engine calls it once it is connected.
    void Upgrade();

private:
    class Transaction;

    std::optional<PendingQuestion> FindPending(std::int64_t id, std::string& status);
    // Runs head + "(?, ?), (?, ?) ..." + tail over the rows of values, width values a row, in
    // statements of a few hundred rows at the most, and returns every row they return.
    SqlRows RunRows(const std::string& head, const std::string& tail, std::size_t width,
                    const std::vector<SqlValue>& values);

    std::mt19937_64 random_;
};

}  // namespace server
