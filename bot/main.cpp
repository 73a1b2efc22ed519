// vantix-bot: computer opponents for the game server, any number from one process.
#include <asio.hpp>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "wire/Cp1252.h"
#include "bot/Bot.h"
#include "bot/BotOptions.h"

namespace {

using namespace bot;

// Resolves the server once, builds one Bot per name and runs them all until a fatal error or a
// signal stops the loop. It returns 1 after a fatal error or a failed lookup, and 0 otherwise.
int Run(const BotOptions& options)
{
    // The concurrency hint of 1 matches the single thread that runs every bot.
    asio::io_context loop(1);
    const std::string serverText = options.host + " port " + std::to_string(options.port);
    asio::ip::tcp::resolver::results_type server;
    try {
        // The lookup throws std::system_error when the host cannot be found; that is reported, and
        // the run ends with 1.
        server = asio::ip::tcp::resolver(loop).resolve(options.host, std::to_string(options.port));
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "vantix-bot: cannot find %s: %s\n", options.host.c_str(), error.code().message().c_str());
        return 1;
    }

    int status = 0;
    // Only the first fatal message is printed, and any bot's fatal error stops the whole loop, and
    // with it every bot.
    const auto fatal = [&](const std::string& why) {
        if (status == 0)
            std::fprintf(stderr, "vantix-bot: %s\n", why.c_str());
        status = 1;
        loop.stop();
    };
    // Without a given seed one is drawn from random_device. Bot i gets seed + i, so the bots
    // differ, and a fixed seed replays them all.
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    std::vector<std::unique_ptr<Bot>> bots;
    std::uint64_t index = 0;
    for (const std::string& name : options.Names()) {
        // The ratio is 30 over questionSeconds: a value of 15 gives 2.0.
        BotSetup setup{cp1252::FromUtf8(name),
                       cp1252::FromUtf8(options.password),
                       server,
                       serverText,
                       30.0 / options.questionSeconds,
                       seed + index++,
                       options.accuracy};
        bots.push_back(std::make_unique<Bot>(loop, std::move(setup), stderr, fatal));
    }
    // No bot starts until every bot has been built.
    for (const auto& bot : bots)
        bot->Start();

    // A signal stops the loop without touching status, so an interrupted run returns 0 unless a
    // fatal error came first.
    asio::signal_set signals(loop, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& ec, int) {
        if (!ec)
            loop.stop();
    });
    loop.run();
    return status;
}

}  // namespace

// Exits with 2 on a usage error and 0 after printing the help; otherwise it returns what Run
// returns.
int main(int argc, char** argv)
{
    BotOptions options;
    try {
        options = BotOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vantix-bot: %s\nTry 'vantix-bot --help'.\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(BotOptions::HelpText().c_str(), stdout);
        return 0;
    }
    return Run(options);
}
