#include "server/store/SqlStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "server/LocalDate.h"
#include "server/QuestionDraw.h"

namespace server {
namespace {

constexpr int kHallRows = 10;
// A statement of many rows holds at most this many rows, and this many values: both engines
// take far more values, and statements of fewer rows are prepared once each.
constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kBatchValues = 16384;

// The tables in the order a copy fills them, so that each row's references exist before it,
// with the columns a copy carries (those an engine computes are left out) and the key that
// orders them.
struct Table {
    const char* name;
    const char* columns;
    const char* key;
};
constexpr Table kTables[] = {
    {"players",
     "id, name, password_hash, clean_name, city_state, country, email, team, info, sex, age, games_played,"
     " score_total, created_at",
     "id"},
    {"questions",
     "id, status, category, question, answer1, answer2, answer3, answer4, answer5, correct, submitted_by,"
     " created_at, difficulty, retired_at, last_asked, times_asked, players_answered, players_right",
     "id"},
    {"games", "id, played_on, finished_at, questions, winner_id, winner_score, game_key", "id"},
    {"results", "game_id, player_id, played_on, score, total_time", "game_id, player_id"},
};
constexpr std::size_t kCopyPage = 4096;

Difficulty DifficultyOf(const std::string& mark) { return DifficultyFromMark(mark).value_or(Difficulty::Medium); }

std::int32_t Average(std::int64_t total, std::int64_t games)
{
    return games == 0
               ? 0
               : static_cast<std::int32_t>(std::llround(static_cast<double>(total) / static_cast<double>(games)));
}

// "(?, ?), (?, ?)": rows of width marks.
std::string Marks(std::size_t rows, std::size_t width)
{
    std::string row = "(?";
    for (std::size_t i = 1; i < width; ++i)
        row += ", ?";
    row += ")";
    std::string text;
    for (std::size_t i = 0; i < rows; ++i)
        text += (i == 0 ? "" : ", ") + row;
    return text;
}

// The columns of a list of them, "a, b, c".
std::size_t Columns(std::string_view columns) { return static_cast<std::size_t>(std::ranges::count(columns, ',')) + 1; }

}  // namespace

// Rolls back unless committed.
class SqlStore::Transaction {
public:
    Transaction(SqlStore& store, Begin kind = Begin::Write) : store_(store) { store_.BeginTransaction(kind); }
    ~Transaction()
    {
        if (!done_)
            store_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit()
    {
        store_.Commit();
        done_ = true;
    }

private:
    SqlStore& store_;
    bool done_ = false;
};

SqlStore::SqlStore() : random_(std::random_device{}()) {}

std::string SqlStore::NameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

void SqlStore::Upgrade()
{
    const int known = static_cast<int>(SchemaSteps().size());
    const auto tooNew = [&](int version) {
        return StoreError("the store was made by a later version of vantix-server (schema " + std::to_string(version) +
                          ", this one knows " + std::to_string(known) + ")");
    };
    for (int version = SchemaVersion(); version != known; version = SchemaVersion()) {
        if (version > known)
            throw tooNew(version);
        Transaction transaction(*this, Begin::OneAtATime);
        const int from = SchemaVersion();  // again, now that no other connection can be upgrading it
        if (from > known)
            throw tooNew(from);
        if (from < known) {
            RunScript(SchemaSteps()[static_cast<std::size_t>(from)]);
            SetSchemaVersion(from + 1);
        }
        transaction.Commit();
    }
}

SqlRows SqlStore::RunRows(const std::string& head, const std::string& tail, std::size_t width,
                          const std::vector<SqlValue>& values)
{
    SqlRows all;
    const std::size_t most = std::bit_floor(std::min(kBatchRows, kBatchValues / width));
    for (std::size_t done = 0; done < values.size() / width;) {
        const std::size_t rows = std::bit_floor(std::min(most, values.size() / width - done));
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(done * width);
        const SqlRows some = Run(head + Marks(rows, width) + tail,
                                 std::vector<SqlValue>(first, first + static_cast<std::ptrdiff_t>(rows * width)));
        if (all.Columns() == 0)
            all = SqlRows(some.Columns());
        for (std::size_t row = 0; row < some.Size(); ++row)
            for (std::size_t column = 0; column < some.Columns(); ++column)
                all.Add(some[row].At(column));
        done += rows;
    }
    return all;
}

void SqlStore::Ping() { Run("SELECT id FROM players LIMIT 1"); }

std::optional<Account> SqlStore::FindAccount(const std::string& name)
{
    const SqlRows found = Run("SELECT id, name, password_hash FROM players WHERE name_key = ?", {NameKey(name)});
    if (found.Empty())
        return std::nullopt;
    return Account{found[0].Int(0), found[0].Text(1), found[0].Text(2)};
}

CreateOutcome SqlStore::CreateAccount(const NewAccount& account, std::int64_t& id)
{
    const SqlRows created =
        Run("INSERT INTO players (name, password_hash, clean_name, city_state, country, email, team, info, sex,"
            " age, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id",
            {account.name, account.passwordHash, account.cleanName, account.cityState, account.country, account.email,
             account.team, account.info, account.sex, std::int64_t{account.age}, LocalDate::Timestamp()});
    if (created.Empty())
        return CreateOutcome::NameTaken;
    id = created[0].Int(0);
    return CreateOutcome::Created;
}

std::optional<Profile> SqlStore::LoadProfile(const std::string& name)
{
    const SqlRows found =
        Run("SELECT country, city_state, email, team, info, sex, age, score_total, games_played FROM players"
            " WHERE name_key = ?",
            {NameKey(name)});
    if (found.Empty())
        return std::nullopt;
    const SqlRows::Row row = found[0];
    return Profile{row.Text(0),
                   row.Text(1),
                   row.Text(2),
                   row.Text(3),
                   row.Text(4),
                   row.Text(5),
                   static_cast<std::int32_t>(row.Int(6)),
                   Average(row.Int(7), row.Int(8)),
                   static_cast<std::int32_t>(row.Int(8))};
}

std::vector<AccountSummary> SqlStore::ListAccounts()
{
    const SqlRows list = Run("SELECT name, country, created_at, games_played, score_total FROM players");
    std::vector<AccountSummary> accounts;
    for (std::size_t i = 0; i < list.Size(); ++i)
        accounts.push_back({list[i].Text(0), list[i].Text(1), list[i].Text(2),
                            static_cast<std::int32_t>(list[i].Int(3)), Average(list[i].Int(4), list[i].Int(3))});
    // By name as the engines compare names, in the same order for both.
    std::ranges::sort(accounts, {}, [](const AccountSummary& account) { return NameKey(account.name); });
    return accounts;
}

ImportCounts SqlStore::ImportQuestions(const std::vector<BankQuestion>& questions)
{
    // One import at a time, so that two servers that fill a new store at once add each question once.
    Transaction transaction(*this, Begin::OneAtATime);
    const std::string now = LocalDate::Timestamp();
    ImportCounts counts;
    for (const BankQuestion& question : questions) {
        const std::string mark(1, DifficultyMark(question.difficulty));
        if (!Run("UPDATE questions SET difficulty = ? WHERE question = ? AND difficulty <> ? RETURNING id",
                 {mark, question.question, mark})
                 .Empty()) {
            ++counts.remarked;
            continue;
        }
        if (!Run("SELECT 1 FROM questions WHERE question = ?", {question.question}).Empty()) {
            ++counts.duplicates;
            continue;
        }
        Run("INSERT INTO questions (status, category, question, answer1, answer2, answer3, answer4, answer5,"
            " correct, difficulty, created_at) VALUES ('approved', ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
            {question.category, question.question, question.correct, question.wrong[0], question.wrong[1],
             question.wrong[2], question.wrong[3], mark, now});
        ++counts.added;
    }
    transaction.Commit();
    return counts;
}

std::int64_t SqlStore::CountStored(const std::vector<BankQuestion>& questions)
{
    std::vector<SqlValue> texts;
    for (const BankQuestion& question : questions)
        texts.push_back(question.question);
    const SqlRows stored = RunRows("SELECT question FROM questions WHERE question IN (VALUES ", ")", 1, texts);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < stored.Size(); ++i)
        distinct.insert(stored[i].Text(0));
    return static_cast<std::int64_t>(distinct.size());
}

std::int64_t SqlStore::CountQuestions() { return Run("SELECT count(*) FROM questions")[0].Int(0); }

std::vector<StoredQuestion> SqlStore::DrawQuestions(int count)
{
    // One draw at a time, so that each takes its own number and sees what the one before took.
    Transaction transaction(*this, Begin::OneAtATime);
    const SqlRows candidates =
        Run("SELECT id, coalesce(category, ''), coalesce(last_asked, 0), difficulty, players_answered, players_right"
            " FROM questions WHERE status = 'approved' AND retired_at IS NULL");
    std::vector<DrawCandidate> pool;
    for (std::size_t i = 0; i < candidates.Size(); ++i) {
        const SqlRows::Row row = candidates[i];
        pool.push_back({row.Int(0), row.Text(1), row.Int(2), DifficultyOf(row.Text(3)), row.Int(4), row.Int(5)});
    }
    const std::int64_t draw = Run("SELECT coalesce(max(last_asked), 0) FROM questions")[0].Int(0) + 1;

    const std::vector<std::size_t> chosen = QuestionDraw::Choose(pool, draw, count, random_);
    std::vector<SqlValue> ids, drawn;
    for (const std::size_t index : chosen) {
        ids.push_back(pool[index].id);
        drawn.insert(drawn.end(), {pool[index].id, draw});
    }
    const SqlRows texts = RunRows(
        "SELECT id, question, answer1, answer2, answer3, answer4, answer5, correct FROM questions WHERE id IN (VALUES ",
        ")", 1, ids);
    RunRows("UPDATE questions SET last_asked = v.column2 FROM (VALUES ", ") AS v WHERE questions.id = v.column1", 2,
            drawn);

    std::vector<StoredQuestion> questions;
    for (const std::size_t index : chosen) {
        const DrawCandidate& candidate = pool[index];
        StoredQuestion question{candidate.id,
                                candidate.category,
                                {},
                                {},
                                1,
                                QuestionDraw::Placed(candidate.written, candidate.answered, candidate.right)};
        for (std::size_t i = 0; i < texts.Size(); ++i) {
            if (texts[i].Int(0) != candidate.id)
                continue;
            question.question = texts[i].Text(1);
            for (std::size_t a = 0; a < 5; ++a)
                question.answers[a] = texts[i].Text(2 + a);
            question.correct = static_cast<int>(texts[i].Int(7));
        }
        questions.push_back(std::move(question));
    }
    transaction.Commit();
    return questions;
}

std::vector<QuestionFigures> SqlStore::ListQuestions()
{
    const SqlRows list =
        Run("SELECT id, coalesce(category, ''), question, difficulty, retired_at IS NOT NULL, times_asked,"
            " coalesce(last_asked, 0), players_answered, players_right FROM questions WHERE status = 'approved'"
            " ORDER BY id");
    std::vector<QuestionFigures> questions;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const SqlRows::Row row = list[i];
        QuestionFigures question{row.Int(0),   row.Text(1),     row.Text(2), DifficultyOf(row.Text(3)),
                                 Difficulty{}, row.Int(4) != 0, row.Int(5),  row.Int(6),
                                 row.Int(7),   row.Int(8)};
        question.placed = QuestionDraw::Placed(question.written, question.answered, question.right);
        questions.push_back(std::move(question));
    }
    return questions;
}

std::string SqlStore::Retire(std::int64_t id)
{
    Transaction transaction(*this);
    const SqlRows found = Run("SELECT status, retired_at IS NOT NULL FROM questions WHERE id = ?", {id});
    if (found.Empty())
        return "there is no question " + std::to_string(id);
    const std::string status = found[0].Text(0);
    if (status != "approved")
        return "question " + std::to_string(id) + " is " + status + ", not approved";
    if (found[0].Int(1) != 0)
        return "question " + std::to_string(id) + " is retired already";
    Run("UPDATE questions SET retired_at = ? WHERE id = ?", {LocalDate::Timestamp(), id});
    transaction.Commit();
    return {};
}

std::int64_t SqlStore::SubmitQuestion(const Submission& submission, int pendingLimit)
{
    Transaction transaction(*this);
    const SqlRows pending =
        Run("SELECT count(*) FROM questions WHERE status = 'pending' AND submitted_by = ?", {submission.accountId});
    if (pending[0].Int(0) >= pendingLimit)
        return 0;
    const SqlRows inserted =
        Run("INSERT INTO questions (status, question, answer1, answer2, answer3, answer4, answer5, correct,"
            " submitted_by, created_at) VALUES ('pending', ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            {submission.question, submission.answers[0], submission.answers[1], submission.answers[2],
             submission.answers[3], submission.answers[4], std::int64_t{submission.correct}, submission.accountId,
             LocalDate::Timestamp()});
    transaction.Commit();
    return inserted[0].Int(0);
}

std::vector<PendingQuestion> SqlStore::ListPending()
{
    const SqlRows list =
        Run("SELECT q.id, coalesce(p.name, ''), q.created_at, q.question, q.answer1, q.answer2, q.answer3,"
            " q.answer4, q.answer5, q.correct FROM questions q LEFT JOIN players p ON p.id = q.submitted_by"
            " WHERE q.status = 'pending' ORDER BY q.id");
    std::vector<PendingQuestion> pending;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const SqlRows::Row row = list[i];
        PendingQuestion question{row.Int(0),  row.Text(1), row.Text(2),
                                 row.Text(3), {},          static_cast<std::int32_t>(row.Int(9))};
        for (std::size_t a = 0; a < 5; ++a)
            question.answers[a] = row.Text(4 + a);
        pending.push_back(std::move(question));
    }
    return pending;
}

std::optional<PendingQuestion> SqlStore::FindPending(std::int64_t id, std::string& status)
{
    const SqlRows found =
        Run("SELECT status, question, answer1, answer2, answer3, answer4, answer5, correct FROM questions WHERE id = ?",
            {id});
    if (found.Empty())
        return std::nullopt;
    status = found[0].Text(0);
    PendingQuestion question{id, {}, {}, found[0].Text(1), {}, static_cast<std::int32_t>(found[0].Int(7))};
    for (std::size_t a = 0; a < 5; ++a)
        question.answers[a] = found[0].Text(2 + a);
    return question;
}

std::string SqlStore::Approve(std::int64_t id, const std::string& category)
{
    if (!category.empty() && !QuestionBank::IsCategory(category))
        return "the category must be one of MOV, GEO, HIS, SPO, BUS";
    Transaction transaction(*this);
    std::string status;
    const auto question = FindPending(id, status);
    if (!question)
        return "there is no question " + std::to_string(id);
    if (status != "pending")
        return "question " + std::to_string(id) + " is " + status + ", not pending";
    if (question->correct < 1 || question->correct > 5)
        return "its correct answer is " + std::to_string(question->correct) + ", not one of 1 to 5";
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string& answer = question->answers[i];
        if (answer.empty() || answer == "None given")
            return "answer " + std::to_string(i + 1) + " was left empty";
        for (std::size_t j = i + 1; j < 5; ++j)
            if (answer == question->answers[j])
                return "answers " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " are the same";
    }
    Run("UPDATE questions SET status = 'approved', category = ? WHERE id = ?", {category, id});
    transaction.Commit();
    return {};
}

std::string SqlStore::Reject(std::int64_t id)
{
    Transaction transaction(*this);
    std::string status;
    if (!FindPending(id, status))
        return "there is no question " + std::to_string(id);
    if (status != "pending")
        return "question " + std::to_string(id) + " is " + status + ", not pending";
    Run("UPDATE questions SET status = 'rejected' WHERE id = ?", {id});
    transaction.Commit();
    return {};
}

std::int64_t SqlStore::RecordGame(const GameRecord& game)
{
    Transaction transaction(*this);
    const SqlValue key = game.key.empty() ? SqlValue(nullptr) : SqlValue(game.key);
    const SqlValue winner = game.results.empty() ? SqlValue(nullptr) : SqlValue(game.results.front().accountId);
    const SqlValue winnerScore = game.results.empty() ? SqlValue(nullptr) : SqlValue(game.results.front().score);
    const SqlRows inserted =
        Run("INSERT INTO games (played_on, finished_at, questions, winner_id, winner_score, game_key)"
            " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id",
            {game.playedOn, game.finishedAt, std::int64_t{game.questions}, winner, winnerScore, key});
    if (inserted.Empty())  // recorded already, with everything that belongs to it
        return Run("SELECT id FROM games WHERE game_key = ?", {key})[0].Int(0);
    const std::int64_t gameId = inserted[0].Int(0);

    std::vector<SqlValue> results, totals;
    for (const GameResult& result : game.results) {
        results.insert(results.end(), {gameId, result.accountId, game.playedOn, result.score, result.totalTime});
        totals.insert(totals.end(), {result.accountId, result.score});
    }
    RunRows("INSERT INTO results (game_id, player_id, played_on, score, total_time) VALUES ", "", 5, results);
    RunRows("UPDATE players SET games_played = games_played + 1, score_total = score_total + v.column2 FROM (VALUES ",
            ") AS v WHERE players.id = v.column1", 2, totals);
    std::vector<SqlValue> figures;
    for (const AskedQuestion& asked : game.asked)
        figures.insert(figures.end(), {asked.questionId, std::int64_t{asked.answered}, std::int64_t{asked.right}});
    RunRows(
        "UPDATE questions SET times_asked = times_asked + 1, players_answered = players_answered + v.column2,"
        " players_right = players_right + v.column3 FROM (VALUES ",
        ") AS v WHERE questions.id = v.column1", 3, figures);
    transaction.Commit();
    return gameId;
}

HallOfFameRows SqlStore::LoadHallOfFame(const std::vector<std::string>& days)
{
    struct Ranked {
        HallRow row;
        double totalTime;
        std::int64_t gameId;
    };
    // Each day's best ten come straight from the index; the best of all days are among them.
    std::vector<Ranked> all;
    HallOfFameRows hall;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const SqlRows best =
            Run("SELECT p.name, r.score, r.played_on, r.total_time, r.game_id FROM results r"
                " JOIN players p ON p.id = r.player_id WHERE r.played_on = ?"
                " ORDER BY r.score DESC, r.total_time, r.game_id LIMIT ?",
                {days[i], std::int64_t{kHallRows}});
        for (std::size_t j = 0; j < best.Size(); ++j) {
            Ranked ranked{{best[j].Text(0), best[j].Int(1), best[j].Text(2)}, best[j].Real(3), best[j].Int(4)};
            if (i == 0)
                hall.today.push_back(ranked.row);
            all.push_back(std::move(ranked));
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        if (a.row.score != b.row.score)
            return a.row.score > b.row.score;
        if (a.totalTime != b.totalTime)
            return a.totalTime < b.totalTime;
        return a.gameId < b.gameId;
    });
    for (std::size_t i = 0; i < all.size() && i < kHallRows; ++i)
        hall.lastDays.push_back(all[i].row);
    return hall;
}

std::vector<TableCount> SqlStore::CountTables()
{
    std::vector<TableCount> counts;
    for (const Table& table : kTables)
        counts.push_back({table.name, Run(std::string("SELECT count(*) FROM ") + table.name)[0].Int(0)});
    return counts;
}

std::vector<TableCount> SqlStore::CopyFrom(SqlStore& source)
{
    Transaction reading(source, Begin::Snapshot);
    Transaction writing(*this, Begin::OneAtATime);
    for (const TableCount& count : CountTables())
        if (count.rows != 0)
            throw StoreError("the store to copy to holds " + std::to_string(count.rows) + " rows of " + count.table +
                             " already; copy only into an empty store");
    const std::vector<TableCount> counts = source.CountTables();
    for (const Table& table : kTables) {
        const std::size_t width = Columns(table.columns);
        const std::size_t keys = Columns(table.key);
        std::vector<SqlValue> after(keys, std::numeric_limits<std::int64_t>::min());
        for (;;) {
            std::vector<SqlValue> page = after;
            page.push_back(static_cast<std::int64_t>(kCopyPage));
            const SqlRows rows =
                source.Run(std::string("SELECT ") + table.columns + " FROM " + table.name + " WHERE (" + table.key +
                               ") > " + Marks(1, keys) + " ORDER BY " + table.key + " LIMIT ?",
                           page);
            if (rows.Empty())
                break;
            std::vector<SqlValue> values;
            for (std::size_t i = 0; i < rows.Size(); ++i)
                for (std::size_t column = 0; column < width; ++column)
                    values.push_back(rows[i].At(column));
            RunRows(std::string("INSERT INTO ") + table.name + " (" + table.columns + ") VALUES ", "", width, values);
            for (std::size_t k = 0; k < keys; ++k)  // the key columns come first
                after[k] = rows[rows.Size() - 1].At(k);
        }
    }
    ContinueIds();
    const std::vector<TableCount> copied = CountTables();
    for (std::size_t i = 0; i < copied.size(); ++i)
        if (copied[i].rows != counts[i].rows)
            throw StoreError(counts[i].table + ": " + std::to_string(counts[i].rows) + " rows to copy, but " +
                             std::to_string(copied[i].rows) + " arrived; nothing was copied");
    writing.Commit();
    return copied;
}

}  // namespace server
