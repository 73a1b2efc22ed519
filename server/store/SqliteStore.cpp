#include "server/store/SqliteStore.h"

#include <sqlite3.h>

namespace server {
namespace {

const std::vector<const char*> kSchemaSteps = {
    R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    clean_name TEXT NOT NULL,
    city_state TEXT NOT NULL,
    country TEXT NOT NULL,
    email TEXT NOT NULL,
    team TEXT NOT NULL,
    info TEXT NOT NULL,
    sex TEXT NOT NULL,
    age INTEGER NOT NULL,
    games_played INTEGER NOT NULL DEFAULT 0,
    score_total INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS questions (
    id INTEGER PRIMARY KEY,
    status TEXT NOT NULL CHECK (status IN ('approved', 'pending', 'rejected')),
    category TEXT,
    question TEXT NOT NULL,
    answer1 TEXT NOT NULL,
    answer2 TEXT NOT NULL,
    answer3 TEXT NOT NULL,
    answer4 TEXT NOT NULL,
    answer5 TEXT NOT NULL,
    correct INTEGER NOT NULL,
    submitted_by INTEGER REFERENCES players(id),
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS questions_by_text ON questions (question);
CREATE INDEX IF NOT EXISTS questions_by_status ON questions (status, submitted_by);
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    played_on TEXT NOT NULL,
    finished_at TEXT NOT NULL,
    questions INTEGER NOT NULL,
    winner_id INTEGER REFERENCES players(id),
    winner_score INTEGER
);
CREATE TABLE IF NOT EXISTS results (
    game_id INTEGER NOT NULL REFERENCES games(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    played_on TEXT NOT NULL,
    score INTEGER NOT NULL,
    total_time REAL NOT NULL,
    PRIMARY KEY (game_id, player_id)
);
CREATE INDEX IF NOT EXISTS results_by_day ON results (played_on, score DESC, total_time, game_id);
)sql",
    // The draw's memory and the questions' figures. last_asked is the number of the draw that
    // last took the question (NULL: never); draws are numbered on from the highest.
    R"sql(
ALTER TABLE questions ADD COLUMN difficulty TEXT NOT NULL DEFAULT 'M' CHECK (difficulty IN ('E', 'M', 'H'));
ALTER TABLE questions ADD COLUMN retired_at TEXT;
ALTER TABLE questions ADD COLUMN last_asked INTEGER;
ALTER TABLE questions ADD COLUMN times_asked INTEGER NOT NULL DEFAULT 0;
ALTER TABLE questions ADD COLUMN players_answered INTEGER NOT NULL DEFAULT 0;
ALTER TABLE questions ADD COLUMN players_right INTEGER NOT NULL DEFAULT 0;
CREATE INDEX questions_by_last_asked ON questions (last_asked);
)sql",
    // The key both engines look names up by (SQLite's lower() changes only ASCII letters), and
    // the key under which a game is recorded once.
    R"sql(
ALTER TABLE players ADD COLUMN name_key TEXT GENERATED ALWAYS AS (lower(name)) VIRTUAL;
CREATE UNIQUE INDEX players_by_name_key ON players (name_key);
ALTER TABLE games ADD COLUMN game_key TEXT;
CREATE UNIQUE INDEX games_by_key ON games (game_key);
)sql",
};

// What a store that is busy or out of reach answers: another try may succeed.
bool Transient(int result)
{
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

}  // namespace

void SqliteStore::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteStore::SqliteStore(const std::string& path)
{
    if (const int opened = sqlite3_open_v2(path.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        opened != SQLITE_OK) {
        const std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("opening " + path + ": " + error);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        const SqlRows mode = Run("PRAGMA journal_mode = WAL", {});
        if (mode.Empty() || mode[0].Text(0) != "wal")
            throw StoreError("the store cannot use write-ahead logging");
        RunScript("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
        Upgrade();
    } catch (...) {
        statements_.clear();
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore()
{
    statements_.clear();
    sqlite3_close(db_);
}

void SqliteStore::Fail(int result, const std::string& doing)
{
    const std::string error = doing + sqlite3_errmsg(db_);
    if (Transient(result))
        throw StoreUnavailable(error);
    throw StoreError(error);
}

SqlRows SqliteStore::Run(const std::string& sql, const std::vector<SqlValue>& values)
{
    auto cached = statements_.find(sql);
    if (cached == statements_.end()) {
        sqlite3_stmt* prepared = nullptr;
        if (const int result = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &prepared, nullptr);
            result != SQLITE_OK)
            Fail(result, "preparing a statement: ");
        cached = statements_.emplace(sql, prepared).first;
    }
    sqlite3_stmt* statement = cached->second.get();
    // Ready for the next run however this one ends.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const SqlValue& value = values[i];
        int bound = SQLITE_OK;
        if (const auto* whole = std::get_if<std::int64_t>(&value))
            bound = sqlite3_bind_int64(statement, index, *whole);
        else if (const auto* real = std::get_if<double>(&value))
            bound = sqlite3_bind_double(statement, index, *real);
        else if (const auto* text = std::get_if<std::string>(&value))
            bound = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            bound = sqlite3_bind_null(statement, index);
        if (bound != SQLITE_OK)
            Fail(bound, "binding a value: ");
    }
    const int columns = sqlite3_column_count(statement);
    SqlRows rows(static_cast<std::size_t>(columns));
    for (;;) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            Fail(result, "");
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                rows.Add(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
                break;
            case SQLITE_FLOAT:
                rows.Add(sqlite3_column_double(statement, column));
                break;
            case SQLITE_NULL:
                rows.Add(nullptr);
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                rows.Add(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
            }
            }
        }
    }
    return rows;
}

void SqliteStore::RunScript(const char* sql)
{
    char* error = nullptr;
    if (const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &error); result != SQLITE_OK) {
        const std::string text = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        if (Transient(result))
            throw StoreUnavailable(text);
        throw StoreError(text);
    }
}

void SqliteStore::BeginTransaction(Begin kind)
{
    // A writer takes the file's write lock at once, so that it never fails halfway for another's.
    RunScript(kind == Begin::Snapshot ? "BEGIN" : "BEGIN IMMEDIATE");
}

void SqliteStore::Commit() { RunScript("COMMIT"); }

void SqliteStore::Rollback() noexcept { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

const std::vector<const char*>& SqliteStore::SchemaSteps() const { return kSchemaSteps; }

int SqliteStore::SchemaVersion() { return static_cast<int>(Run("PRAGMA user_version", {})[0].Int(0)); }

void SqliteStore::SetSchemaVersion(int version)
{
    RunScript(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

}  // namespace server
