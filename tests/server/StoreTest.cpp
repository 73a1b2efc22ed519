#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "server/LocalDate.h"
#include "server/store/SqlStore.h"
#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestStore.h"

namespace {

using namespace server;

// Each test on a store of the engine this run tests: SQLite, or PostgreSQL as postgres.*.
class StoreTest : public testing::Test {
protected:
    std::int64_t AddAccount(const std::string& name)
    {
        NewAccount account;
        account.name = name;
        account.passwordHash = "hash";
        account.country = "Country of " + name;
        std::int64_t id = 0;
        EXPECT_EQ(store.CreateAccount(account, id), CreateOutcome::Created);
        return id;
    }

    server_test::TempDir dir;
    server_test::TestStore testStore{dir};
    const std::unique_ptr<SqlStore> opened = testStore.Open();
    SqlStore& store = *opened;
};

TEST_F(StoreTest, NamesAreUniqueWithoutRegardToCase)
{
    AddAccount("Ann");
    NewAccount again;
    again.name = "aNN";
    std::int64_t id = 0;
    EXPECT_EQ(store.CreateAccount(again, id), CreateOutcome::NameTaken);
    const auto found = store.FindAccount("ANN");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Ann");
    EXPECT_FALSE(store.FindAccount("Anne"));

    // Only ASCII letters fold, on both engines, so that a store moves between them unchanged.
    const std::int64_t upper = AddAccount("\xC3\x9Cnal");  // Ünal
    const std::int64_t lower = AddAccount("\xC3\xBCNAL");  // üNAL
    EXPECT_NE(upper, lower);
    EXPECT_EQ(store.FindAccount("\xC3\x9CNAL")->id, upper);
    EXPECT_EQ(store.FindAccount("\xC3\xBCnal")->id, lower);
    std::vector<std::string> listed;
    for (const AccountSummary& account : store.ListAccounts())
        listed.push_back(account.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Ann", "\xC3\x9Cnal", "\xC3\xBCNAL"}));
}

TEST_F(StoreTest, RecordedGamesMakeTheProfileTotals)
{
    const std::int64_t ann = AddAccount("ann");
    const std::int64_t bob = AddAccount("bob");
    store.RecordGame({"2024-05-01", "2024-05-01 10:00:00", 15, {{ann, 5000, 40.0}, {bob, 1001, 90.0}}, {}});
    store.RecordGame({"2024-05-01", "2024-05-01 10:10:00", 15, {{bob, 2000, 60.0}}, {}});

    const auto profile = store.LoadProfile("BOB");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->gamesPlayed, 2);
    EXPECT_EQ(profile->averageScore, 1501);  // 1500.5, rounded
    EXPECT_EQ(profile->country, "Country of bob");
    EXPECT_EQ(store.LoadProfile("ann")->averageScore, 5000);
    EXPECT_FALSE(store.LoadProfile("nobody"));
}

TEST_F(StoreTest, HallOfFameHoldsTheBestTenOfTodayAndOfThirtyDays)
{
    const std::string today = LocalDate::Today();
    const auto days = LocalDate::DaysEndingWith(today, 31);
    ASSERT_EQ(days.size(), 31u);
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()).size(), 31u);

    const std::int64_t ann = AddAccount("ann");
    const std::int64_t bob = AddAccount("bob");
    for (int i = 0; i < 11; ++i)  // eleven results today, 100..1100
        store.RecordGame({today, today + " 09:00:00", 15, {{ann, 100 * (i + 1), 50.0}}, {}});
    store.RecordGame({today, today + " 10:00:00", 15, {{bob, 1100, 40.0}}, {}});       // ties ann's best, in less time
    store.RecordGame({days[29], days[29] + " 10:00:00", 15, {{bob, 9000, 1.0}}, {}});  // the 30th day: still in
    store.RecordGame({days[30], days[30] + " 10:00:00", 15, {{bob, 9999, 1.0}}, {}});  // the 31st: out

    const auto hall = store.LoadHallOfFame(LocalDate::DaysEndingWith(today, 30));
    ASSERT_EQ(hall.today.size(), 10u);
    EXPECT_EQ(hall.today[0].name, "bob");
    EXPECT_EQ(hall.today[0].score, 1100);
    EXPECT_EQ(hall.today[1].name, "ann");
    EXPECT_EQ(hall.today[1].score, 1100);
    EXPECT_EQ(hall.today[9].score, 300);
    EXPECT_EQ(hall.today[0].date, today);

    ASSERT_EQ(hall.lastDays.size(), 10u);
    EXPECT_EQ(hall.lastDays[0].score, 9000);
    EXPECT_EQ(hall.lastDays[0].date, days[29]);
    EXPECT_EQ(hall.lastDays[1].name, "bob");
    EXPECT_EQ(hall.lastDays[9].score, 400);
}

TEST_F(StoreTest, SubmissionsArePlayedOnlyOnceApproved)
{
    const std::int64_t ann = AddAccount("ann");
    store.ImportQuestions({{"GEO", "Bank question?", "Right", {"W1", "W2", "W3", "W4"}}});
    const auto submit = [&](std::string question, std::array<std::string, 5> answers, int correct) {
        return store.SubmitQuestion({ann, std::move(question), std::move(answers), correct});
    };
    const std::int64_t good = submit("Good one?", {"a", "b", "c", "d", "e"}, 2);
    const std::int64_t outOfRange = submit("Seventh answer?", {"a", "b", "c", "d", "e"}, 7);
    const std::int64_t unfinished = submit("Unfinished?", {"a", "b", "None given", "None given", "None given"}, 1);
    const std::int64_t bad = submit("Bad one?", {"a", "b", "c", "d", "e"}, 1);
    const std::int64_t uncategorised = submit("No category?", {"a", "b", "c", "d", "e"}, 5);
    EXPECT_EQ(store.SubmitQuestion({ann, "Sixth?", {"a", "b", "c", "d", "e"}, 1}, 5), 0)
        << "five wait for review already";
    EXPECT_EQ(store.ListPending().size(), 5u);

    const auto drawnTexts = [&] {
        std::set<std::string> texts;
        for (const auto& question : store.DrawQuestions(100))
            texts.insert(question.question);
        return texts;
    };
    EXPECT_EQ(drawnTexts(), (std::set<std::string>{"Bank question?"}));

    EXPECT_EQ(store.Approve(good, "XYZ"), "the category must be one of MOV, GEO, HIS, SPO, BUS");
    EXPECT_EQ(store.Approve(outOfRange, "GEO"), "its correct answer is 7, not one of 1 to 5");
    EXPECT_EQ(store.Approve(unfinished, "GEO"), "answer 3 was left empty");
    EXPECT_EQ(store.Approve(good, "HIS"), "");
    EXPECT_EQ(store.Approve(good, "HIS"), "question " + std::to_string(good) + " is approved, not pending");
    EXPECT_EQ(store.Reject(bad), "");
    EXPECT_EQ(store.Approve(999, "GEO"), "there is no question 999");
    EXPECT_EQ(store.Approve(uncategorised, ""), "");

    EXPECT_EQ(drawnTexts(), (std::set<std::string>{"Bank question?", "Good one?", "No category?"}));
    for (const auto& question : store.DrawQuestions(100)) {
        if (question.question == "Good one?") {
            EXPECT_EQ(question.category, "HIS");
            EXPECT_EQ(question.correct, 2);
        }
        if (question.question == "No category?") {
            EXPECT_EQ(question.category, "");
        }
    }
    std::vector<std::int64_t> pending;
    for (const auto& question : store.ListPending())
        pending.push_back(question.id);
    EXPECT_EQ(pending, (std::vector<std::int64_t>{outOfRange, unfinished}));
}

TEST_F(StoreTest, ImportAddsWhatIsNewAndChangesOnlyTheMarkOfWhatIsThere)
{
    const auto question = [](const char* category, const char* text, const char* correct, Difficulty difficulty) {
        return BankQuestion{category, text, correct, {"b", "c", "d", "e"}, difficulty};
    };
    const auto counts = [&](const std::vector<BankQuestion>& bank) {
        const ImportCounts counts = store.ImportQuestions(bank);
        return std::vector<int>{counts.added, counts.remarked, counts.duplicates};
    };
    const std::vector<BankQuestion> bank = {question("GEO", "One?", "a", Difficulty::Easy),
                                            question("MOV", "Two?", "a", Difficulty::Medium),
                                            question("MOV", "One?", "x", Difficulty::Easy)};
    EXPECT_EQ(counts(bank), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(counts(bank), (std::vector<int>{0, 0, 3}));
    EXPECT_EQ(
        counts({question("BUS", "One?", "y", Difficulty::Hard), question("BUS", "Three?", "a", Difficulty::Hard)}),
        (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(store.Retire(1), "");
    EXPECT_EQ(counts({question("GEO", "One?", "a", Difficulty::Easy)}), (std::vector<int>{0, 1, 0}));

    std::vector<std::string> listed;
    for (const QuestionFigures& row : store.ListQuestions())
        listed.push_back(row.category + " " + row.question + " " + DifficultyMark(row.written) +
                         (row.retired ? " retired" : ""));
    EXPECT_EQ(listed, (std::vector<std::string>{"GEO One? E retired", "MOV Two? M", "BUS Three? H"}));
    EXPECT_EQ(store.CountQuestions(), 3);
}

TEST_F(StoreTest, GamesAddToTheFiguresThatPlaceAQuestionAndARetiredOneIsNoLongerDrawn)
{
    const std::int64_t ann = AddAccount("ann");
    store.ImportQuestions(QuestionBank::Parse(server_test::FixtureBank(5, "H")).questions);
    const auto figures = [&](std::int64_t id) {
        for (const QuestionFigures& row : store.ListQuestions())
            if (row.id == id)
                return row;
        throw std::runtime_error("question " + std::to_string(id) + " is not listed");
    };
    const auto first = store.DrawQuestions(5);
    ASSERT_EQ(first.size(), 5u);
    const std::int64_t known = first[0].id, hard = first[1].id;
    store.RecordGame({"2024-05-01", "2024-05-01 10:00:00", 5, {{ann, 100, 1.0}}, {{known, 49, 40}, {hard, 3, 0}}});
    EXPECT_EQ(figures(known).placed, Difficulty::Hard) << "49 players are too few to measure it";
    store.RecordGame({"2024-05-01", "2024-05-01 10:10:00", 5, {{ann, 100, 1.0}}, {{known, 1, 0}}});
    const QuestionFigures easy = figures(known);
    EXPECT_EQ(easy.timesAsked, 2);
    EXPECT_EQ(easy.answered, 50);
    EXPECT_EQ(easy.right, 40);
    EXPECT_EQ(easy.lastDrawn, 1);
    EXPECT_EQ(easy.written, Difficulty::Hard);
    EXPECT_EQ(easy.placed, Difficulty::Easy);  // 80% right

    const std::int64_t pending = store.SubmitQuestion({ann, "Pending?", {"a", "b", "c", "d", "e"}, 1});
    EXPECT_EQ(store.Retire(hard), "");
    EXPECT_EQ(store.Retire(hard), "question " + std::to_string(hard) + " is retired already");
    EXPECT_EQ(store.Retire(pending), "question " + std::to_string(pending) + " is pending, not approved");
    EXPECT_EQ(store.Retire(999), "there is no question 999");

    const auto second = store.DrawQuestions(5);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].id, known) << "the easy one comes first";
    EXPECT_EQ(second[0].difficulty, Difficulty::Easy);
    EXPECT_TRUE(std::none_of(second.begin(), second.end(), [&](const auto& q) { return q.id == hard; }));
    const QuestionFigures retired = figures(hard);
    EXPECT_TRUE(retired.retired);
    EXPECT_EQ(retired.timesAsked, 1);
    EXPECT_EQ(retired.answered, 3);
}

TEST_F(StoreTest, NewQuestionsAndApprovedSubmissionsAreDrawnFirst)
{
    const std::int64_t ann = AddAccount("ann");
    store.ImportQuestions(QuestionBank::Parse(server_test::FixtureBank(15)).questions);
    store.DrawQuestions(15);
    store.ImportQuestions(
        {{"GEO", "New GEO?", "a", {"b", "c", "d", "e"}}, {"MOV", "New MOV?", "a", {"b", "c", "d", "e"}}});
    const auto approve = [&](const std::string& text, const std::string& category) {
        EXPECT_EQ(store.Approve(store.SubmitQuestion({ann, text, {"a", "b", "c", "d", "e"}, 1}), category), "");
    };
    approve("Submitted HIS?", "HIS");
    approve("Submitted without a category?", "");
    approve("Another without a category?", "");

    std::map<std::string, int> categories;
    std::set<std::string> texts;
    for (const StoredQuestion& question : store.DrawQuestions(15)) {
        ++categories[question.category];
        texts.insert(question.question);
    }
    for (const char* text : {"New GEO?", "New MOV?", "Submitted HIS?"})
        EXPECT_TRUE(texts.count(text)) << text;
    EXPECT_EQ(categories[""], 1) << "one question without a category a game";
    EXPECT_EQ(texts.count("Submitted without a category?") + texts.count("Another without a category?"), 1u);
}

// Draws 300 games from a synthetic bank of 2,500 questions, marked easy, medium and hard in
// turn: no question comes back within 150 games, and each game takes as evenly from the
// categories as the bank allows, easy ones first.
TEST(StoreDraw, NoQuestionComesBackWithin150GamesOfA2500QuestionBank)
{
    static const char* const kCategories[] = {"MOV", "GEO", "HIS", "SPO", "BUS"};
    struct Shape {
        const char* name;
        std::array<int, 5> perCategory;
        std::array<int, 5> fewest;  // a game, of each category
        std::array<int, 5> most;
    };
    // 300 movie questions rest 150 games: 1.99 a game, two to most games and one to a few.
    const Shape shapes[] = {{"even", {500, 500, 500, 500, 500}, {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}},
                            {"uneven", {300, 550, 550, 550, 550}, {1, 3, 3, 3, 3}, {2, 4, 4, 4, 4}}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        server_test::TempDir dir;
        const server_test::TestStore testStore(dir);
        const std::unique_ptr<SqlStore> opened = testStore.Open();
        SqlStore& store = *opened;
        std::vector<BankQuestion> bank;
        for (std::size_t c = 0; c < 5; ++c)
            for (int i = 0; i < shape.perCategory[c]; ++i)
                bank.push_back({kCategories[c],
                                std::string(kCategories[c]) + " question " + std::to_string(i) + "?",
                                "Right",
                                {"W1", "W2", "W3", "W4"},
                                static_cast<Difficulty>(bank.size() % 3)});
        ASSERT_EQ(store.ImportQuestions(bank).added, 2500);

        std::map<std::int64_t, int> lastGame;
        int shortestReturn = 1000;
        for (int game = 1; game <= 300; ++game) {
            const auto drawn = store.DrawQuestions(15);
            ASSERT_EQ(drawn.size(), 15u);
            std::map<std::string, int> categories;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                ++categories[drawn[i].category];
                if (i > 0) {
                    EXPECT_LE(drawn[i - 1].difficulty, drawn[i].difficulty) << "game " << game;
                }
                if (const auto last = lastGame.find(drawn[i].id); last != lastGame.end())
                    shortestReturn = std::min(shortestReturn, game - last->second);
                lastGame[drawn[i].id] = game;
            }
            for (std::size_t c = 0; c < 5; ++c) {
                EXPECT_GE(categories[kCategories[c]], shape.fewest[c]) << kCategories[c] << " in game " << game;
                EXPECT_LE(categories[kCategories[c]], shape.most[c]) << kCategories[c] << " in game " << game;
            }
        }
        EXPECT_GT(shortestReturn, 150);
    }
}

TEST_F(StoreTest, AStoreOfALaterVersionIsLeftAlone)
{
    const bool sqlite = testStore.Kind() == server_test::TestStore::Engine::Sqlite;
    // One step past the schema this program knows.
    testStore.Change(sqlite ? "PRAGMA user_version = 4" : "UPDATE vantix_schema SET version = 2");
    try {
        testStore.Open();
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.what(), std::string("the store was made by a later version of vantix-server ") +
                                    (sqlite ? "(schema 4, this one knows 3)" : "(schema 2, this one knows 1)"));
    }
}

TEST_F(StoreTest, AGameRecordedAgainUnderItsKeyIsStoredOnce)
{
    const std::int64_t ann = AddAccount("ann");
    store.ImportQuestions(QuestionBank::Parse(server_test::FixtureBank(1)).questions);
    GameRecord game{"2024-05-01", "2024-05-01 10:00:00", 1, {{ann, 700, 3.5}}, {{1, 1, 1}}, "node-a/17"};
    const std::int64_t first = store.RecordGame(game);
    EXPECT_EQ(testStore.Open()->RecordGame(game), first) << "the same game, recorded by another server";
    EXPECT_EQ(store.RecordGame(game), first) << "recorded again after a lost connection";
    game.key.clear();  // without a key, each is a game of its own
    EXPECT_NE(store.RecordGame(game), store.RecordGame(game));

    EXPECT_EQ(testStore.Query("SELECT count(*) || ' ' || sum(score) FROM results"), std::vector<std::string>{"3 2100"});
    EXPECT_EQ(store.LoadProfile("ann")->gamesPlayed, 3);
    EXPECT_EQ(store.ListQuestions().at(0).timesAsked, 3);
}

// Runs each of the functions on a thread of its own, all at once.
void Together(const std::vector<std::function<void()>>& work)
{
    std::vector<std::thread> threads;
    for (const auto& each : work)
        threads.emplace_back(each);
    for (std::thread& thread : threads)
        thread.join();
}

// Three servers that share one new store: each makes its connection (the schema is made once),
// draws a game (each draw with a number of its own, no question in two of them), and records
// the same game under its key (stored once), all at the same time.
TEST_F(StoreTest, ServersSharingAStoreTakeTurns)
{
    constexpr std::size_t kServers = 3;
    server_test::TempDir fresh;
    const server_test::TestStore shared(fresh);
    std::vector<std::unique_ptr<SqlStore>> servers(kServers);
    std::vector<std::function<void()>> work;
    for (std::size_t i = 0; i < kServers; ++i)
        work.push_back([&, i] { servers[i] = shared.Open(); });
    Together(work);
    for (const auto& server : servers)
        ASSERT_TRUE(server);

    servers[0]->ImportQuestions(QuestionBank::Parse(server_test::FixtureBank(60)).questions);
    std::vector<std::vector<StoredQuestion>> drawn(kServers);
    work.clear();
    for (std::size_t i = 0; i < kServers; ++i)
        work.push_back([&, i] { drawn[i] = servers[i]->DrawQuestions(15); });
    Together(work);
    std::set<std::int64_t> questions;
    for (const auto& game : drawn)
        for (const StoredQuestion& question : game)
            questions.insert(question.id);
    EXPECT_EQ(questions.size(), 45u) << "no question was drawn for two games";
    std::map<std::int64_t, int> byDraw;
    for (const QuestionFigures& question : servers[0]->ListQuestions())
        ++byDraw[question.lastDrawn];
    EXPECT_EQ(byDraw, (std::map<std::int64_t, int>{{0, 15}, {1, 15}, {2, 15}, {3, 15}}));

    NewAccount account;
    account.name = "ann";
    std::int64_t ann = 0;
    servers[0]->CreateAccount(account, ann);
    const GameRecord game{"2024-05-01", "2024-05-01 10:00:00", 15, {{ann, 900, 9.0}}, {}, "the game"};
    std::vector<std::int64_t> ids(kServers);
    work.clear();
    for (std::size_t i = 0; i < kServers; ++i)
        work.push_back([&, i] { ids[i] = servers[i]->RecordGame(game); });
    Together(work);
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_EQ(shared.Count("SELECT count(*) FROM results"), 1);
    EXPECT_EQ(servers[1]->LoadProfile("ann")->gamesPlayed, 1);
}

// Every row of the store, as text that reads the same from either engine.
std::vector<std::string> AllRows(const server_test::TestStore& store)
{
    std::vector<std::string> rows;
    for (const char* query :
         {"SELECT id || '|' || name || '|' || password_hash || '|' || clean_name || '|' || city_state || '|' ||"
          " country || '|' || email || '|' || team || '|' || info || '|' || sex || '|' || age || '|' ||"
          " games_played || '|' || score_total || '|' || created_at FROM players ORDER BY id",
          "SELECT id || '|' || status || '|' || coalesce(category, '-') || '|' || question || '|' || answer1 || '|' ||"
          " answer2 || '|' || answer3 || '|' || answer4 || '|' || answer5 || '|' || correct || '|' ||"
          " coalesce(CAST(submitted_by AS TEXT), '-') || '|' || created_at || '|' || difficulty || '|' ||"
          " coalesce(retired_at, '-') || '|' || coalesce(CAST(last_asked AS TEXT), '-') || '|' || times_asked || '|'"
          " || players_answered || '|' || players_right FROM questions ORDER BY id",
          "SELECT id || '|' || played_on || '|' || finished_at || '|' || questions || '|' ||"
          " coalesce(CAST(winner_id AS TEXT), '-') || '|' || coalesce(CAST(winner_score AS TEXT), '-') || '|' ||"
          " coalesce(game_key, '-') FROM games ORDER BY id",
          "SELECT game_id || '|' || player_id || '|' || played_on || '|' || score || '|' ||"
          " CAST(round(total_time * 1000) AS INTEGER) FROM results ORDER BY game_id, player_id"}) {
        const auto table = store.Query(query);
        rows.insert(rows.end(), table.begin(), table.end());
    }
    return rows;
}

// A whole store to a SQLite file and from there to a new store of this run's engine (from
// SQLite to PostgreSQL and back when it is PostgreSQL), through the operator's command.
TEST_F(StoreTest, CopyMovesAWholeStoreAndNeverOverAnother)
{
    const std::int64_t ann = AddAccount("ann");
    const std::int64_t bob = AddAccount("Bob");
    store.ImportQuestions(QuestionBank::Parse(server_test::FixtureBank(6, "EMH")).questions);
    store.DrawQuestions(3);
    EXPECT_EQ(store.Retire(2), "");
    EXPECT_EQ(store.Approve(store.SubmitQuestion({bob, "Approved?", {"a", "b", "c", "d", "e"}, 3}), ""), "");
    store.SubmitQuestion({ann, "Pending?", {"a", "b", "c", "d", "None given"}, 9});
    store.RecordGame(
        {"2024-05-01", "2024-05-01 10:00:00", 3, {{bob, 1200, 7.25}, {ann, -100, 40.5}}, {{1, 2, 1}}, "k"});
    store.RecordGame({"2024-05-02", "2024-05-02 10:00:00", 3, {}, {}});
    const std::vector<std::string> before = AllRows(testStore);
    ASSERT_EQ(before.size(), 2u + 8u + 2u + 2u);

    server_test::TempDir other;
    const server_test::TestStore file(other, server_test::TestStore::Engine::Sqlite);
    server_test::TempDir last;
    const server_test::TestStore back(last);
    const auto copy = [](const server_test::TestStore& from, const server_test::TestStore& to) {
        return server_test::ServerProcess::Run({"copy", "--from", from.Url(), "--to", to.Url()});
    };
    const server_test::CommandResult there = copy(testStore, file);
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out,
              "players               2 rows\nquestions             8 rows\ngames                 2 rows\n"
              "results               2 rows\ncopied; each table of the copy holds as many rows as the store it came "
              "from\n");
    EXPECT_EQ(copy(file, back).status, 0);
    EXPECT_EQ(AllRows(back), before);

    const server_test::CommandResult over = copy(testStore, back);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err,
              "vantix-server: the store to copy to holds 2 rows of players already; copy only into an empty store\n");
    std::int64_t cy = 0;
    NewAccount account;
    account.name = "cy";
    EXPECT_EQ(back.Open()->CreateAccount(account, cy), CreateOutcome::Created);
    EXPECT_EQ(cy, 3) << "numbered on from the highest copied";
}

}  // namespace
