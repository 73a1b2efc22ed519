// A store made by an earlier version of the server (tests/server/data/store-v1.db) is brought
// up to date in place. Only SQLite stores are that old.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestStore.h"

namespace {

using namespace server;

// Every row that a store of schema 1 (tests/server/data/store-v1.db, made by that version's
// Store) holds, as text.
std::vector<std::string> RowsOfSchemaOne(const server_test::TestStore& store)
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
        const auto table = store.Query(query);
        rows.insert(rows.end(), table.begin(), table.end());
    }
    return rows;
}

TEST(SqliteUpgrade, AStoreOfSchemaOneGainsTheNewColumnsAndKeepsEveryRow)
{
    server_test::TempDir dir;
    const server_test::TestStore file(dir, server_test::TestStore::Engine::Sqlite);
    std::filesystem::copy_file(std::string(VANTIX_SOURCE_DIR) + "/tests/server/data/store-v1.db", dir.Path("store.db"));
    const auto before = RowsOfSchemaOne(file);
    ASSERT_EQ(before.size(), 2u + 9u + 2u + 3u);
    EXPECT_EQ(file.Query("PRAGMA user_version"), std::vector<std::string>{"1"});
    {
        const auto opened = file.Open();
        Store& store = *opened;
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
    file.Open();  // a store that is up to date is left as it is
    EXPECT_EQ(RowsOfSchemaOne(file), before);
    EXPECT_EQ(file.Query("PRAGMA user_version"), std::vector<std::string>{"3"});
    EXPECT_EQ(file.Count("SELECT count(*) FROM questions WHERE last_asked = 1"), 7);
    EXPECT_EQ(file.Query("SELECT name_key FROM players ORDER BY id"), (std::vector<std::string>{"ann", "bob"}));
}

}  // namespace
