// vantix-server: the game server, and the commands that look after its store.
#include <sys/resource.h>

#include <asio.hpp>

#include <cstdio>
#include <exception>
#include <optional>

#include "server/AdminCommands.h"
#include "server/BackgroundWork.h"
#include "server/CommandLine.h"
#include "server/EmbeddedBank.h"
#include "server/EventLog.h"
#include "server/LocalRoom.h"
#include "server/Network.h"
#include "server/PasswordHasher.h"
#include "server/QuestionBank.h"
#include "server/Server.h"
#include "server/StatusServer.h"
#include "server/cluster/ClusterNode.h"
#include "server/operator/OperatorPage.h"
#include "server/operator/OperatorToken.h"
#include "server/store/StoreAddress.h"

namespace {

using namespace server;

// Every connection is a descriptor; take as many as the system allows.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A new store gets the built-in bank; a store that plays it already gets the questions a
// newer program brings (and their marks). A store filled only from a bank of the operator's
// own is left as it is.
void ImportBuiltInBank(Store& store, EventLog& log)
{
    const ParsedBank bank = QuestionBank::Parse(EmbeddedBank::Text());
    for (const BankProblem& problem : bank.problems)
        log.Write("error: built-in bank line " + std::to_string(problem.line) + ": " + problem.reason);
    const bool empty = store.CountQuestions() == 0;
    if (!empty && store.CountStored(bank.questions) == 0)
        return;
    const ImportCounts counts = store.ImportQuestions(bank.questions);
    if (empty && counts.added != 0)  // not when another node of a cluster has just done it
        log.Write("the store held no questions: imported " + std::to_string(counts.added) + " from the built-in bank");
    else if (counts.added != 0 || counts.remarked != 0)
        log.Write("imported " + std::to_string(counts.added) + " new questions of the built-in bank, changed the " +
                  "difficulty of " + std::to_string(counts.remarked));
}

int Serve(const ServeSettings& settings)
{
    EventLog log(stderr);
    try {
        PasswordHasher::Initialise();
        RaiseDescriptorLimit();
        const StoreAddress address = StoreAddress::Parse(settings.store);
        ImportBuiltInBank(*address.Open(), log);
        // The game's owner runs on this thread's loop; the connections on I/O threads of their own.
        asio::io_context loop(1);
        Metrics metrics;
        Network network(loop, settings, log, metrics);
        BackgroundWork work(
            loop, settings.hashThreads, [&address] { return address.Open(); }, log, metrics);
        // Alone, the clock and the players' game are here; in a cluster they meet through Redis.
        std::optional<LocalRoom> alone;
        std::optional<ClusterNode> node;
        if (settings.cluster.empty())
            alone.emplace(loop, settings, work, log);
        else
            node.emplace(loop, settings, work, log, metrics);
        Server server(loop, settings, log, work, network, metrics,
                      alone ? static_cast<GameRoom&>(*alone) : node->Room(), node ? &node->Players() : nullptr);
        if (node)
            node->Attach(server);
        std::unique_ptr<Store> probe;     // the status threads' own connection
        std::optional<OperatorPage> page;  // served by the status threads, so it outlives them
        std::optional<StatusServer> status;
        if (settings.statusPort != 0) {
            probe = address.Open();
            status.emplace(settings.statusAddress, settings.statusPort, metrics, log);
            page.emplace(status->Routes(), metrics.live, address.Open(),
                         OperatorToken::Load(settings.operatorTokenFile, log), log);
            status->AddCheck("store", &metrics.storeRoundTripSeconds, [&probe] {
                probe->Ping();
                return std::string();
            });
            if (node)  // its round trips are timed by the node's heartbeat
                status->AddCheck("redis", nullptr,
                                 [&node] { return node->RedisUp() ? std::string() : std::string("does not answer"); });
            status->Start();
        }
        network.Start(server);
        server.Start();
        if (node)
            node->Start();
        asio::signal_set signals(loop, SIGINT, SIGTERM);
        signals.async_wait([&](const asio::error_code& ec, int signal) {
            if (ec)
                return;
            log.Write(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
            network.StopAccepting();
            if (status)
                status->Stop();
            if (node)
                node->Stop();
            server.Stop();
            network.Stop();
            loop.stop();
        });
        loop.run();
        return 0;
    } catch (const std::exception& error) {
        log.Write(std::string("error: ") + error.what());
        return 1;
    }
}

int Administer(const Invocation& invocation)
{
    try {
        AdminCommands commands(stdout, stderr);
        if (invocation.command == Command::Copy)
            return commands.Copy(*StoreAddress::Parse(invocation.copy.from).Open(),
                                 *StoreAddress::Parse(invocation.copy.to).Open());
        const std::unique_ptr<Store> store = StoreAddress::Parse(invocation.settings.store).Open();
        switch (invocation.command) {
        case Command::Import:
            return commands.Import(*store, invocation.arguments.front());
        case Command::Review:
            return commands.Review(*store, invocation.arguments);
        case Command::Questions:
            return commands.Questions(*store, invocation.arguments, invocation.listing);
        default:
            return commands.Players(*store);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-server: %s\n", error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Invocation invocation;
    try {
        invocation = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vantix-server: %s\nTry 'vantix-server --help'.\n", error.what());
        return 2;
    }
    switch (invocation.command) {
    case Command::Help:
        std::fputs(CommandLine::HelpText().c_str(), stdout);
        return 0;
    case Command::Serve:
        return Serve(invocation.settings);
    default:
        return Administer(invocation);
    }
}
