// What the server asks of its store: accounts, the question bank with its submissions, and
// every finished game. Two engines keep it, SQLite (SqliteStore) and PostgreSQL
// (PostgresStore), with the same meaning; StoreAddress opens the one a --store names. One
// Store is one connection, used by one thread at a time; all text in it is UTF-8. Opening a
// store made by an earlier version brings its schema up to date, keeping every row.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/QuestionBank.h"

namespace server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store does not answer (a lost connection, a database that is down or busy): the same
// work may succeed later.
class StoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

struct Account {
    std::int64_t id = 0;
    std::string name;
    std::string passwordHash;
};

struct NewAccount {
    std::string name;
    std::string passwordHash;
    std::string cleanName;
    std::string cityState;
    std::string country;
    std::string email;
    std::string team;
    std::string info;
    std::string sex;
    std::int32_t age = 0;
};

struct Profile {
    std::string country;
    std::string cityState;
    std::string email;
    std::string team;
    std::string info;
    std::string sex;
    std::int32_t age = 0;
    std::int32_t averageScore = 0;
    std::int32_t gamesPlayed = 0;
};

struct AccountSummary {
    std::string name;
    std::string country;
    std::string createdAt;
    std::int32_t gamesPlayed = 0;
    std::int32_t averageScore = 0;
};

// A question as a game asks it.
struct StoredQuestion {
    std::int64_t id = 0;
    std::string category;  // empty for a question approved without one
    std::string question;
    std::array<std::string, 5> answers;
    int correct = 1;                             // 1..5
    Difficulty difficulty = Difficulty::Medium;  // the one that placed it in the game's order
};

// A question of the bank with what the games have shown of it.
struct QuestionFigures {
    std::int64_t id = 0;
    std::string category;
    std::string question;
    Difficulty written = Difficulty::Medium;
    Difficulty placed = Difficulty::Medium;  // the one the draw uses
    bool retired = false;
    std::int64_t timesAsked = 0;
    std::int64_t lastDrawn = 0;  // the number of the draw that last took it; 0 for never
    std::int64_t answered = 0;   // players who chose an answer
    std::int64_t right = 0;      // and of them, those whose last choice was right
};

// How one question of a finished game went.
struct AskedQuestion {
    std::int64_t questionId = 0;
    int answered = 0;
    int right = 0;
};

struct Submission {
    std::int64_t accountId = 0;
    std::string question;
    std::array<std::string, 5> answers;
    std::int32_t correct = 0;  // as submitted, not yet checked
};

struct PendingQuestion {
    std::int64_t id = 0;
    std::string submittedBy;
    std::string submittedAt;
    std::string question;
    std::array<std::string, 5> answers;
    std::int32_t correct = 0;
};

struct GameResult {
    std::int64_t accountId = 0;
    std::int64_t score = 0;
    double totalTime = 0.0;
};

struct GameRecord {
    std::string playedOn;    // local date, "YYYY-MM-DD"
    std::string finishedAt;  // local time
    int questions = 0;
    std::vector<GameResult> results;  // best first: the first is the winner
    std::vector<AskedQuestion> asked;
    // Recording a game again under the same key changes nothing, so that a write retried
    // after a lost connection, or the same game recorded by two servers, is stored once.
    // Empty for none.
    std::string key = {};
};

struct HallRow {
    std::string name;
    std::int64_t score = 0;
    std::string date;
};

struct HallOfFameRows {
    std::vector<HallRow> today;
    std::vector<HallRow> lastDays;
};

struct ImportCounts {
    int added = 0;
    int remarked = 0;  // stored already, with another difficulty mark, which the import set
    int duplicates = 0;
};

enum class CreateOutcome { Created, NameTaken };

class Store {
public:
    virtual ~Store() = default;

    // Reads something small; throws StoreUnavailable when the store does not answer.
    virtual void Ping() = 0;

    // Accounts; names compare without regard to ASCII letter case.
    virtual std::optional<Account> FindAccount(const std::string& name) = 0;
    virtual CreateOutcome CreateAccount(const NewAccount& account, std::int64_t& id) = 0;
    virtual std::optional<Profile> LoadProfile(const std::string& name) = 0;
    virtual std::vector<AccountSummary> ListAccounts() = 0;

    // The bank. A question whose text is stored already is not added again; only its
    // difficulty mark is set to the one imported.
    virtual ImportCounts ImportQuestions(const std::vector<BankQuestion>& questions) = 0;
    virtual std::int64_t CountQuestions() = 0;
    // How many of these questions' texts are stored.
    virtual std::int64_t CountStored(const std::vector<BankQuestion>& questions) = 0;
    // The next game's questions, as QuestionDraw chooses and orders them from the approved
    // ones still in the draw; they count as drawn from then on. Draws from several servers
    // sharing a store take their turns, each numbered one more than the one before.
    virtual std::vector<StoredQuestion> DrawQuestions(int count) = 0;
    // Every approved question, retired or not, by id.
    virtual std::vector<QuestionFigures> ListQuestions() = 0;
    // Takes an approved question out of the draw, keeping its figures. Empty when done,
    // otherwise why not.
    virtual std::string Retire(std::int64_t id) = 0;

    // Submissions wait for review and are never drawn before they are approved. One whose
    // author has pendingLimit questions waiting already is not stored: 0 then, otherwise its id.
    virtual std::int64_t SubmitQuestion(const Submission& submission,
                                        int pendingLimit = std::numeric_limits<int>::max()) = 0;
    virtual std::vector<PendingQuestion> ListPending() = 0;
    // Empty when done, otherwise why not.
    virtual std::string Approve(std::int64_t id, const std::string& category) = 0;
    virtual std::string Reject(std::int64_t id) = 0;

    // One transaction: the game, each player's result and totals, each question's figures.
    // Returns the game's id; for a key recorded already, that game's id, and nothing is written.
    virtual std::int64_t RecordGame(const GameRecord& game) = 0;
    // The best ten results of days[0] and of all the days together.
    virtual HallOfFameRows LoadHallOfFame(const std::vector<std::string>& days) = 0;
};

}  // namespace server
