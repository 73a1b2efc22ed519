#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "server/LocalDate.h"
#include "server/Store.h"
#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"

namespace {

using namespace server;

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
    Store store{dir.Path("store.db")};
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
    EXPECT_EQ(store.CountPendingBy(ann), 5);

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
        Store store(dir.Path("store.db"));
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

// Every row that a store of schema 1 (tests/server/data/store-v1.db, made by that version's
// Store) holds, as text.
std::vector<std::string> RowsOfSchemaOne(const std::string& path)
{
    std::vector<std::string> rows;
    for (const char* query :
         {"SELECT printf('%d %s %s %s %s %s %s %s %s %s %d %d %d %s', id, name, password_hash, clean_name, city_state,"
          " country, email, team, info, sex, age, games_played, score_total, created_at) FROM players ORDER BY id",
          "SELECT printf('%d %s %s %s %s %s %s %s %s %d %s %s', id, status, category, question, answer1, answer2,"
          " answer3, answer4, answer5, correct, submitted_by, created_at) FROM questions ORDER BY id",
          "SELECT printf('%d %s %s %d %s %s', id, played_on, finished_at, questions, winner_id, winner_score)"
          " FROM games ORDER BY id",
          "SELECT printf('%d %d %s %d %f', game_id, player_id, played_on, score, total_time) FROM results"
          " ORDER BY game_id, player_id"}) {
        const auto table = server_test::QueryStore(path, query);
        rows.insert(rows.end(), table.begin(), table.end());
    }
    return rows;
}

TEST(StoreUpgrade, AStoreOfSchemaOneGainsTheNewColumnsAndKeepsEveryRow)
{
    server_test::TempDir dir;
    const std::string path = dir.Path("store.db");
    std::filesystem::copy_file(std::string(VANTIX_SOURCE_DIR) + "/tests/server/data/store-v1.db", path);
    const auto before = RowsOfSchemaOne(path);
    ASSERT_EQ(before.size(), 2u + 9u + 2u + 3u);
    EXPECT_EQ(server_test::QueryStore(path, "PRAGMA user_version"), std::vector<std::string>{"1"});
    {
        Store store(path);
        const auto questions = store.ListQuestions();
        ASSERT_EQ(questions.size(), 7u);  // five from a bank, two approved submissions
        for (const QuestionFigures& question : questions) {
            EXPECT_EQ(question.written, Difficulty::Medium);
            EXPECT_FALSE(question.retired);
            EXPECT_EQ(question.timesAsked, 0);
            EXPECT_EQ(question.lastDrawn, 0);
        }
        EXPECT_EQ(store.DrawQuestions(15).size(), 7u);
        EXPECT_EQ(store.LoadProfile("bob")->averageScore, 5600);
    }
    Store again(path);  // a store that is up to date is left as it is
    EXPECT_EQ(RowsOfSchemaOne(path), before);
    EXPECT_EQ(server_test::QueryStore(path, "PRAGMA user_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(server_test::CountRows(path, "SELECT count(*) FROM questions WHERE last_asked = 1"), 7);
}

TEST(StoreUpgrade, AStoreOfALaterVersionIsLeftAlone)
{
    server_test::TempDir dir;
    const std::string path = dir.Path("store.db");
    {
        Store store(path);
    }
    server_test::ChangeStore(path, "PRAGMA user_version = 3");
    try {
        Store store(path);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(),
                     "the store was made by a later version of vantix-server (schema 3, this one knows 2)");
    }
}

}  // namespace
