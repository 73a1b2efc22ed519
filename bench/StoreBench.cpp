// Benchmark of the store on both engines side by side, with the same rows in each: SQLite in
// a file and PostgreSQL 15 run by the benchmark in a folder of its own, both durable (SQLite's
// synchronous=FULL, PostgreSQL's fsync and synchronous commit). The stores hold the built-in
// bank, the accounts and a year of games; the PostgreSQL one is filled first, without waiting
// for the disk, and copied into the SQLite one by the copy of "vantix-server copy". Then, for
// each engine in turn: the account reads of logins (the password's hash excluded) per second,
// the results of a finished game of 1,000 and of 10,000 players in rows per second (commit
// included; both engines take them in statements of up to 512 rows), and the hall of fame's
// query over the last 30 days. It opens no network connection: PostgreSQL listens on a Unix socket
// only, inside a private network namespace.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/EmbeddedBank.h"
#include "server/LocalDate.h"
#include "server/QuestionBank.h"
#include "tests/server/support/PostgresProcess.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestStore.h"
#include "tests/support/PrivateNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int accounts = 10000;
    int days = 365;
    int gamesPerDay = 10;
    int playersPerGame = 300;
    int logins = 20000;
    std::vector<int> gameSizes = {1000, 10000};
    int games = 3;  // of each size, on each engine
    int hallQueries = 200;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--accounts")
            options.accounts = std::stoi(value);
        else if (option == "--days")
            options.days = std::stoi(value);
        else if (option == "--games-per-day")
            options.gamesPerDay = std::stoi(value);
        else if (option == "--players-per-game")
            options.playersPerGame = std::stoi(value);
        else if (option == "--logins")
            options.logins = std::stoi(value);
        else
            throw std::invalid_argument("unknown option " + option);
    }
    if (options.playersPerGame > options.accounts ||
        *std::max_element(options.gameSizes.begin(), options.gameSizes.end()) > options.accounts)
        throw std::invalid_argument("a game cannot have more players than there are accounts");
    return options;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string AccountName(int index) { return "player" + std::to_string(index); }

// A game of `players` distinct accounts (ids 1..accounts) with scores and times at random.
server::GameRecord RandomGame(std::mt19937_64& random, int accounts, int players, const std::string& day,
                              const std::string& key)
{
    std::vector<std::int64_t> ids(static_cast<std::size_t>(accounts));
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), random);
    server::GameRecord game{day, day + " 20:00:00", 15, {}, {}, key};
    for (int i = 0; i < players; ++i)
        game.results.push_back({ids[static_cast<std::size_t>(i)],
                                std::uniform_int_distribution<std::int64_t>(-1500, 15000)(random),
                                std::uniform_real_distribution<double>(5, 450)(random)});
    std::sort(game.results.begin(), game.results.end(),
              [](const server::GameResult& a, const server::GameResult& b) { return a.score > b.score; });
    return game;
}

void Fill(server::Store& store, const Options& options, std::mt19937_64& random)
{
    store.ImportQuestions(server::QuestionBank::Parse(server::EmbeddedBank::Text()).questions);
    server::NewAccount account;
    account.passwordHash =
        "$argon2id$v=19$m=19456,t=2,p=1$benchmarksaltbenchmark$benchmarkhashbenchmarkhashbenchmarkhash";
    account.country = "Benchland";
    for (int i = 1; i <= options.accounts; ++i) {
        account.name = AccountName(i);
        std::int64_t id = 0;
        store.CreateAccount(account, id);
    }
    const auto days = server::LocalDate::DaysEndingWith(server::LocalDate::Today(), options.days);
    for (const std::string& day : days)
        for (int game = 0; game < options.gamesPerDay; ++game)
            store.RecordGame(RandomGame(random, options.accounts, options.playersPerGame, day, ""));
}

struct Engine {
    const char* name;
    server::Store* store;
};

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = Parse(argc, argv);
        const std::string error = test_support::EnterPrivateNetwork();
        if (!error.empty()) {
            std::fprintf(stderr, "vantix-store-bench runs only in a private network namespace: %s\n", error.c_str());
            return 1;
        }
        std::mt19937_64 random(2026);
        server_test::PostgresProcess postgres;
        const server_test::TestStore postgresDatabase(postgres);
        server_test::TempDir dir;
        const server_test::TestStore sqliteFile(dir, server_test::TestStore::Engine::Sqlite);

        const long long rows = 1LL * options.days * options.gamesPerDay * options.playersPerGame;
        std::printf(
            "filling both stores: the built-in bank, %d accounts, %d days of %d games of %d players (%lld "
            "results)\n",
            options.accounts, options.days, options.gamesPerDay, options.playersPerGame, rows);
        std::fflush(stdout);
        const auto filling = Clock::now();
        {
            const auto store = postgresDatabase.Open();
            Fill(*store, options, random);
            sqliteFile.Open()->CopyFrom(*store);
        }
        std::printf("filled and copied in %.0f s\n\n", Seconds(filling));
        postgres.Restart(server_test::PostgresProcess::Durability::Full);

        const auto sqlite = sqliteFile.Open();
        const auto postgresStore = postgresDatabase.Open();
        const Engine engines[] = {{"SQLite", sqlite.get()}, {"PostgreSQL", postgresStore.get()}};
        std::printf("%-46s %14s %14s\n", "", engines[0].name, engines[1].name);

        std::vector<std::string> names;
        for (int i = 0; i < options.logins; ++i)
            names.push_back(AccountName(std::uniform_int_distribution<int>(1, options.accounts)(random)));
        std::printf("%-46s", "logins, the account read (no hash), per second");
        for (const Engine& engine : engines) {
            const auto start = Clock::now();
            for (const std::string& name : names)
                if (!engine.store->FindAccount(name))
                    throw std::runtime_error("no account " + name);
            std::printf(" %14.0f", options.logins / Seconds(start));
        }
        std::printf("\n");

        int key = 0;
        for (const int players : options.gameSizes) {
            std::printf("%-46s", ("a game's results, " + std::to_string(players) + " players, rows/s").c_str());
            std::vector<server::GameRecord> games;
            for (int i = 0; i < options.games; ++i)
                games.push_back(RandomGame(random, options.accounts, players, server::LocalDate::Today(),
                                           "bench " + std::to_string(++key)));
            for (const Engine& engine : engines) {
                std::vector<double> perSecond;
                for (const server::GameRecord& game : games) {
                    const auto start = Clock::now();
                    engine.store->RecordGame(game);
                    perSecond.push_back(players / Seconds(start));
                }
                std::sort(perSecond.begin(), perSecond.end());
                std::printf(" %14.0f", perSecond[perSecond.size() / 2]);
            }
            std::printf("   (median of %d)\n", options.games);
        }

        const auto days = server::LocalDate::DaysEndingWith(server::LocalDate::Today(), 30);
        std::printf("%-46s", "hall of fame over 30 days, ms per query");
        for (const Engine& engine : engines) {
            const auto start = Clock::now();
            for (int i = 0; i < options.hallQueries; ++i)
                engine.store->LoadHallOfFame(days);
            std::printf(" %14.2f", 1000 * Seconds(start) / options.hallQueries);
        }
        std::printf("\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-store-bench: %s\n", error.what());
        return 1;
    }
}
