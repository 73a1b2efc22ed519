#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "server/QuestionDraw.h"

namespace {

using server::Difficulty;
using server::DrawCandidate;
using server::QuestionDraw;

// A pool never drawn from, with `sizes` questions of each category ("" for none).
std::vector<DrawCandidate> Pool(const std::map<std::string, int>& sizes)
{
    std::vector<DrawCandidate> pool;
    for (const auto& [category, size] : sizes)
        for (int i = 0; i < size; ++i)
            pool.push_back({static_cast<std::int64_t>(pool.size() + 1), category});
    return pool;
}

// How many of each category one game takes, fewest first.
std::vector<int> Mix(const std::vector<DrawCandidate>& pool, int count, std::mt19937_64& random,
                     const std::string& category = {}, int* ofCategory = nullptr)
{
    std::map<std::string, int> taken;
    for (const std::size_t index : QuestionDraw::Choose(pool, 1, count, random))
        ++taken[pool[index].category];
    if (ofCategory)
        *ofCategory = taken[category];
    std::vector<int> mix;
    for (const auto& [name, number] : taken)
        mix.push_back(number);
    std::ranges::sort(mix);
    return mix;
}

TEST(QuestionDraw, TakesAsEvenlyFromTheCategoriesAsTheBankAllows)
{
    const std::map<std::string, int> even = {{"MOV", 20}, {"GEO", 20}, {"HIS", 20}, {"SPO", 20}, {"BUS", 20}};
    struct Row {
        const char* what;
        std::map<std::string, int> sizes;
        int count;
        std::vector<int> mix;
    };
    auto withUncategorised = even;
    withUncategorised[""] = 20;
    auto oneShort = even;
    oneShort["SPO"] = 6;
    const Row rows[] = {
        {"fifteen", even, 15, {3, 3, 3, 3, 3}},
        {"sixteen", even, 16, {3, 3, 3, 3, 4}},
        {"seven", even, 7, {1, 1, 1, 2, 2}},
        {"a category that can give a game one or two", oneShort, 15, {1, 3, 3, 4, 4}},
        {"questions without a category take one place", withUncategorised, 15, {1, 2, 3, 3, 3, 3}},
        {"and more only when nothing else is left", {{"", 4}, {"GEO", 2}}, 15, {2, 4}},
        {"a bank smaller than a game", {{"MOV", 2}, {"BUS", 1}}, 15, {1, 2}},
    };
    std::mt19937_64 random(7);
    for (const Row& row : rows)
        for (int game = 0; game < 20; ++game)  // ties fall differently each time
            EXPECT_EQ(Mix(Pool(row.sizes), row.count, random), row.mix) << row.what;

    int uncategorised = 0;
    Mix(Pool(withUncategorised), 15, random, "", &uncategorised);
    EXPECT_EQ(uncategorised, 1);
}

TEST(QuestionDraw, AsksEasyFirstAndHardLastPlacingByTheShareRightOnceFiftyAnswered)
{
    struct Row {
        Difficulty written;
        std::int64_t answered;
        std::int64_t right;
        Difficulty placed;
    };
    const Row rows[] = {
        {Difficulty::Hard, 49, 49, Difficulty::Hard},  // too few players to measure
        {Difficulty::Hard, 50, 35, Difficulty::Easy},  // 70%
        {Difficulty::Easy, 50, 34, Difficulty::Medium},  {Difficulty::Easy, 100, 40, Difficulty::Medium},  // 40%
        {Difficulty::Medium, 100, 39, Difficulty::Hard}, {Difficulty::Easy, 1000, 0, Difficulty::Hard},
    };
    std::vector<DrawCandidate> pool;
    for (const Row& row : rows) {
        EXPECT_EQ(QuestionDraw::Placed(row.written, row.answered, row.right), row.placed)
            << row.right << " of " << row.answered;
        pool.push_back({static_cast<std::int64_t>(pool.size() + 1), "GEO", 0, row.written, row.answered, row.right});
    }
    std::mt19937_64 random(11);
    std::map<std::int64_t, int> secondPlaces;
    for (int game = 0; game < 50; ++game) {
        std::vector<Difficulty> order;
        const auto chosen = QuestionDraw::Choose(pool, 1, 6, random);
        for (const std::size_t index : chosen)
            order.push_back(rows[index].placed);
        EXPECT_EQ(order, (std::vector<Difficulty>{Difficulty::Easy, Difficulty::Medium, Difficulty::Medium,
                                                  Difficulty::Hard, Difficulty::Hard, Difficulty::Hard}));
        ++secondPlaces[pool[chosen[1]].id];
    }
    EXPECT_EQ(secondPlaces.size(), 2u) << "the two medium ones come in either order";
}

TEST(QuestionDraw, TakesTheLeastRecentlyDrawnOfThoseThatHaveRested)
{
    EXPECT_EQ(QuestionDraw::RestDraws(2500, 15), 150);
    EXPECT_EQ(QuestionDraw::RestDraws(501, 15), 30);
    EXPECT_EQ(QuestionDraw::RestDraws(20, 15), 0);
    // Sixty questions, fifteen a game: each rests min(60 * 9 / 150, 60 / 15 - 1) = 3 draws.
    EXPECT_EQ(QuestionDraw::RestDraws(60, 15), 3);
    std::vector<DrawCandidate> pool;
    for (int i = 0; i < 30; ++i)  // the geography questions were all drawn by the last three draws
        pool.push_back({i + 1, "GEO", 58 + i % 3});
    for (int i = 0; i < 30; ++i)  // of the movie questions, ten were never drawn, twenty by draws 1..20
        pool.push_back({31 + i, "MOV", i < 20 ? i + 1 : 0});
    std::mt19937_64 random(3);
    std::vector<std::int64_t> ids;
    for (const std::size_t index : QuestionDraw::Choose(pool, 61, 15, random))
        ids.push_back(pool[index].id);
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{31, 32, 33, 34, 35, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}));
}

}  // namespace
