// Benchmark of the game's draw. For each bank (the built-in one, or a file, and a synthetic one
// of 2,500 questions), it imports the bank into a fresh temporary store and plays the draws of
// 300 games through the server's Store, then the same number of draws the way the server drew
// before it remembered anything (ORDER BY random()) on another fresh copy, side by side. It
// prints the bank's questions by category and difficulty, and for both draws the longest run of
// consecutive games without a repeated question, the game of the first repeat, the fewest games
// before a question came back, the questions of each category a game (fewest..most), and the
// draw's time per game, commit included. It opens no connection.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/EmbeddedBank.h"
#include "server/QuestionBank.h"
#include "server/store/SqliteStore.h"
#include "tests/server/support/ServerProcess.h"

namespace {

using server::BankQuestion;
using server::Difficulty;

const char* const kCategories[] = {"MOV", "GEO", "HIS", "SPO", "BUS"};

struct Options {
    std::string bankFile;  // empty: the built-in bank
    int synthetic = 2500;  // 0: none
    int games = 300;
    int perGame = 15;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--bank")
            options.bankFile = value;
        else if (option == "--synthetic")
            options.synthetic = std::stoi(value);
        else if (option == "--games")
            options.games = std::stoi(value);
        else if (option == "--questions-per-game")
            options.perGame = std::stoi(value);
        else
            throw std::invalid_argument("unknown option " + option);
    }
    return options;
}

std::vector<BankQuestion> ReadBank(const std::string& text, const std::string& name)
{
    const server::ParsedBank bank = server::QuestionBank::Parse(text);
    if (!bank.problems.empty())
        throw std::runtime_error(name + ":" + std::to_string(bank.problems.front().line) + ": " +
                                 bank.problems.front().reason);
    return bank.questions;
}

// The same number of questions in each category, marked easy, medium and hard in turn.
std::vector<BankQuestion> SyntheticBank(int count)
{
    std::vector<BankQuestion> bank;
    for (int i = 0; i < count; ++i) {
        const char* category = kCategories[i % 5];
        bank.push_back({category,
                        std::string(category) + " question " + std::to_string(i / 5 + 1) + "?",
                        "Right",
                        {"Wrong 1", "Wrong 2", "Wrong 3", "Wrong 4"},
                        static_cast<Difficulty>(i / 5 % 3)});
    }
    return bank;
}

// One game's questions: their ids and categories.
struct Game {
    std::vector<std::int64_t> ids;
    std::vector<std::string> categories;
    double milliseconds = 0;
};

// The draw as the server made it before questions remembered being asked.
class RandomDraw {
public:
    explicit RandomDraw(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
            sqlite3_prepare_v2(db_,
                               "SELECT id, coalesce(category, '') FROM questions WHERE status = 'approved'"
                               " ORDER BY random() LIMIT ?",
                               -1, &draw_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("opening the store: ") + sqlite3_errmsg(db_));
    }
    ~RandomDraw()
    {
        sqlite3_finalize(draw_);
        sqlite3_close(db_);
    }
    RandomDraw(const RandomDraw&) = delete;
    RandomDraw& operator=(const RandomDraw&) = delete;

    Game Draw(int count)
    {
        Game game;
        sqlite3_bind_int(draw_, 1, count);
        while (sqlite3_step(draw_) == SQLITE_ROW) {
            game.ids.push_back(sqlite3_column_int64(draw_, 0));
            game.categories.push_back(reinterpret_cast<const char*>(sqlite3_column_text(draw_, 1)));
        }
        sqlite3_reset(draw_);
        return game;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* draw_ = nullptr;
};

// What the draws of a series of games came to.
struct Figures {
    int longestRun = 0;      // consecutive games in which no question is asked twice
    int firstRepeat = 0;     // the game that first asks a question again; 0 for none
    int shortestReturn = 0;  // the fewest games from a question's asking to its next; 0 for none
    std::map<std::string, std::pair<int, int>> perGame;  // fewest and most of a category in a game
    double meanMs = 0;
    double maxMs = 0;
};

Figures Measure(const std::vector<Game>& games)
{
    Figures figures;
    std::map<std::int64_t, int> lastGame;
    int runStart = 0;
    for (int g = 0; g < static_cast<int>(games.size()); ++g) {
        std::map<std::string, int> categories;
        for (const char* category : kCategories)
            categories[category] = 0;
        for (std::size_t i = 0; i < games[g].ids.size(); ++i) {
            ++categories[games[g].categories[i].empty() ? "none" : games[g].categories[i]];
            const auto last = lastGame.find(games[g].ids[i]);
            if (last != lastGame.end()) {
                const int gap = g - last->second;
                figures.shortestReturn = figures.shortestReturn == 0 ? gap : std::min(figures.shortestReturn, gap);
                if (figures.firstRepeat == 0)
                    figures.firstRepeat = g + 1;
                runStart = std::max(runStart, last->second + 1);
            }
            lastGame[games[g].ids[i]] = g;
        }
        figures.longestRun = std::max(figures.longestRun, g - runStart + 1);
        for (const auto& [category, count] : categories) {
            auto [range, added] = figures.perGame.try_emplace(category, count, count);
            range->second.first = std::min(range->second.first, count);
            range->second.second = std::max(range->second.second, count);
        }
        figures.meanMs += games[g].milliseconds / static_cast<double>(games.size());
        figures.maxMs = std::max(figures.maxMs, games[g].milliseconds);
    }
    return figures;
}

template <class DrawOne>
std::vector<Game> Play(int games, DrawOne drawOne)
{
    std::vector<Game> played;
    for (int g = 0; g < games; ++g) {
        const auto start = std::chrono::steady_clock::now();
        Game game = drawOne();
        game.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        played.push_back(std::move(game));
    }
    return played;
}

void PrintBank(const std::vector<BankQuestion>& bank)
{
    std::map<std::string, std::map<char, int>> counts;
    for (const BankQuestion& question : bank) {
        ++counts[question.category][server::DifficultyMark(question.difficulty)];
        ++counts[question.category]['T'];
        ++counts["all"][server::DifficultyMark(question.difficulty)];
        ++counts["all"]['T'];
    }
    std::printf("  %-10s", "questions");
    for (const char* category : kCategories)
        std::printf("%6s", category);
    std::printf("%7s\n", "all");
    for (const auto& [mark, name] :
         std::vector<std::pair<char, const char*>>{{'E', "easy"}, {'M', "medium"}, {'H', "hard"}, {'T', "together"}}) {
        std::printf("  %-10s", name);
        for (const char* category : kCategories)
            std::printf("%6d", counts[category][mark]);
        std::printf("%7d\n", counts["all"][mark]);
    }
}

std::string Games(int games) { return games == 0 ? "none" : std::to_string(games); }

void Run(const std::string& name, const std::vector<BankQuestion>& bank, const Options& options)
{
    std::printf("\n%s: %zu questions, %d games of %d\n", name.c_str(), bank.size(), options.games, options.perGame);
    PrintBank(bank);

    server_test::TempDir dir;
    std::vector<Game> drawn, random;
    {
        server::SqliteStore store(dir.Path("draw.db"));
        store.ImportQuestions(bank);
        drawn = Play(options.games, [&] {
            Game game;
            for (const auto& question : store.DrawQuestions(options.perGame)) {
                game.ids.push_back(question.id);
                game.categories.push_back(question.category);
            }
            return game;
        });
    }
    {
        {
            server::SqliteStore(dir.Path("random.db")).ImportQuestions(bank);
        }
        RandomDraw draw(dir.Path("random.db"));
        random = Play(options.games, [&] { return draw.Draw(options.perGame); });
    }
    const Figures ours = Measure(drawn), before = Measure(random);
    std::printf("  %-40s %16s %16s\n", "", "the draw", "random draw");
    std::printf("  %-40s %16d %16d\n", "longest run of games without a repeat", ours.longestRun, before.longestRun);
    std::printf("  %-40s %16s %16s\n", "first repeat, in game", Games(ours.firstRepeat).c_str(),
                Games(before.firstRepeat).c_str());
    std::printf("  %-40s %16s %16s\n", "fewest games before a question returns", Games(ours.shortestReturn).c_str(),
                Games(before.shortestReturn).c_str());
    for (const auto& [category, range] : ours.perGame) {
        const auto& other = before.perGame.at(category);
        char left[32], right[32];
        std::snprintf(left, sizeof left, "%d..%d", range.first, range.second);
        std::snprintf(right, sizeof right, "%d..%d", other.first, other.second);
        std::printf("  %-40s %16s %16s\n", (category + " a game, fewest..most").c_str(), left, right);
    }
    std::printf("  %-40s %16.2f %16.2f\n", "draw time a game, mean (ms)", ours.meanMs, before.meanMs);
    std::printf("  %-40s %16.2f %16.2f\n", "draw time a game, most (ms)", ours.maxMs, before.maxMs);
    std::printf("  %-40s %16.1f\n", "mean time, the draw to the random draw", ours.meanMs / before.meanMs);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = Parse(argc, argv);
        std::printf("The game's draw against the draw at random, each in a fresh temporary store\n");
        if (options.bankFile.empty()) {
            Run("the built-in bank", ReadBank(std::string(server::EmbeddedBank::Text()), "the built-in bank"), options);
        } else {
            std::ifstream file(options.bankFile, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            if (!file)
                throw std::runtime_error("cannot read " + options.bankFile);
            Run(options.bankFile, ReadBank(text.str(), options.bankFile), options);
        }
        if (options.synthetic > 0)
            Run("a synthetic bank", SyntheticBank(options.synthetic), options);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-draw-bench: %s\n", error.what());
        return 1;
    }
}
