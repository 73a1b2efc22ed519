// The game server's handling of arbitrary bytes from its clients, in process and without
// sockets. The bytes are framed and decoded as a connection does (InboundMessages), handed to
// the game's owner (Server) a batch at a time, the next only after the owner's Continue, as the
// I/O threads do; so every message's handler runs with whatever field values the bytes hold.
// The store is a temporary file holding two accounts ("ann" and "bob", password "pw") and a few
// questions, and a game lasts milliseconds, so that questions are asked, answered, settled and
// recorded within one input.
//
// An input is a series of chunks. Each starts with a control byte: its low two bits pick one of
// four clients (the first two from one address, the others from another), and the rest is the
// number of bytes that follow for that client; a count of 0 lets the game's clock run to its next
// event instead. Whatever the server sends a client must be complete, readable messages.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/LocalRoom.h"
#include "server/PasswordHasher.h"
#include "server/QuestionBank.h"
#include "server/Server.h"
#include "server/store/SqliteStore.h"

namespace {

using namespace server;

constexpr std::size_t kClients = 4;
constexpr int kMaxSteps = 8;

class Files {
public:
    // In memory where the system offers it, since every commit of the store is synchronous.
    Files()
        : directory_((std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                : std::filesystem::temp_directory_path()) /
                     ("vantix-server-fuzz-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        PasswordHasher::Initialise(PasswordHasher::kCheapest);
        const std::string path = directory_ + "/template.db";
        {
            SqliteStore store(path);
            Fill(store);
        }
        std::ifstream in(path, std::ios::binary);
        template_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Files() { std::filesystem::remove_all(directory_); }

    // A fresh copy of the template for one input.
    std::string FreshStore() const
    {
        const std::string path = directory_ + "/store.db";
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
        // Written from memory: a copy by sendfile gives up when a signal (libFuzzer's timer) interrupts it.
        std::ofstream(path, std::ios::binary) << template_;
        return path;
    }

private:
    static void Fill(Store& store)
    {
        std::string bank;
        for (const char* category : {"MOV", "GEO", "HIS", "SPO", "BUS"})
            bank += std::string(category) + "\tWhich " + category + "?\tRight\tWrong 1\tWrong 2\tWrong 3\tWrong 4\n";
        store.ImportQuestions(QuestionBank::Parse(bank).questions);
        for (const char* name : {"ann", "bob"}) {
            NewAccount account;
            account.name = name;
            account.passwordHash = PasswordHasher::Hash("pw");
            std::int64_t id = 0;
            store.CreateAccount(account, id);
        }
    }

    std::string directory_;
    std::string template_;
};

// The I/O side of the four clients, as the harness plays it.
class Clients : public Outbox {
public:
    struct Client {
        InboundMessages inbound{Session::kBeforeLogin};
        bool opened = false;
        bool closed = false;
        std::string received;
    };

    Client& operator[](ConnectionId id) { return clients_[id - 1]; }

    void Send(ConnectionId id, SharedBytes bytes) override
    {
        if (!(*this)[id].closed)
            (*this)[id].received += *bytes;
    }
    void SendToEach(std::span<const ConnectionId> ids, SharedBytes bytes) override
    {
        for (const ConnectionId id : ids)
            Send(id, bytes);
    }
    void Continue(ConnectionId id, InputPace pace) override
    {
        if (!(*this)[id].inbound.Waiting()) {
            std::fprintf(stderr, "the server let client %d go on without holding a batch of its input\n",
                         static_cast<int>(id));
            std::abort();
        }
        (*this)[id].inbound.Continue(pace);
    }
    void Close(ConnectionId id, std::string) override { (*this)[id].closed = true; }
    void Finish(ConnectionId id, std::string) override { (*this)[id].closed = true; }

private:
    std::array<Client, kClients> clients_;
};

// Everything the server sent one client decodes as whole messages.
void CheckReadable(const std::string& bytes)
{
    for (std::string_view rest = bytes; !rest.empty();) {
        wire::ToClient message;
        const wire::DecodeResult result = wire::Decode(rest, message, 1 << 24);
        if (result.status != wire::DecodeStatus::Complete) {
            std::fprintf(stderr, "the server sent %s bytes: %s\n",
                         result.status == wire::DecodeStatus::Invalid ? "unreadable" : "incomplete",
                         result.error.c_str());
            std::abort();
        }
        rest.remove_prefix(result.used);
    }
}

class Run {
public:
    explicit Run(const std::string& store)
        : work_(
              loop_, 0, [store] { return std::make_unique<SqliteStore>(store); }, log_, metrics_)
    {
        server_.Start();
    }

    void Feed(ConnectionId id, const char* bytes, std::size_t size)
    {
        Clients::Client& client = clients_[id];
        if (!client.opened) {
            client.opened = true;
            const std::string address = id <= 2 ? "192.0.2.1" : "192.0.2.2";
            server_.OnOpened(id, address, address + ":" + std::to_string(40000 + id));
        }
        if (!client.closed)
            client.inbound.Append(bytes, size);
        Pump();
    }

    // Lets the game's clock run to its next event, or for a moment; an input gets a few such
    // moments, so that it cannot spend its time waiting.
    void Step()
    {
        if (steps_++ < kMaxSteps)
            loop_.run_one_for(std::chrono::milliseconds(1));
        Pump();
    }

    ~Run()
    {
        for (ConnectionId id = 1; id <= kClients; ++id)
            clients_[id].closed = true;
        Pump();
        server_.Stop();
        for (ConnectionId id = 1; id <= kClients; ++id)
            CheckReadable(clients_[id].received);
    }

private:
    static ServeSettings FastGame()
    {
        ServeSettings settings;
        settings.questionSeconds = 0.0005;
        settings.settleSeconds = 0;
        settings.gamePauseSeconds = 0;
        settings.questionsPerGame = 2;
        return settings;
    }

    // What the I/O threads would do now: run what is ready on the owner's loop (password
    // checks and store reads and writes run there, in order), hand over each client's next batch, and
    // tell the owner of the connections it closed, on a later turn.
    void Pump()
    {
        for (bool handed = true; handed;) {
            handed = false;
            loop_.poll();
            for (ConnectionId id = 1; id <= kClients; ++id) {
                Clients::Client& client = clients_[id];
                if (!client.opened || client.closed)
                    continue;
                const InboundMessages::Batch batch = client.inbound.Take();
                client.closed = !batch.error.empty();
                if (!batch.messages.empty()) {
                    server_.OnMessages(id, batch.messages);
                    handed = true;
                }
            }
            for (ConnectionId id = 1; id <= kClients; ++id) {
                if (clients_[id].opened && clients_[id].closed && !std::exchange(reaped_[id - 1], true)) {
                    server_.OnClosed(id, "closed");
                    handed = true;
                }
            }
        }
    }

    asio::io_context loop_;
    const ServeSettings settings_ = FastGame();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile_{std::fopen("/dev/null", "w"), &std::fclose};
    EventLog log_{logFile_.get()};
    Metrics metrics_;
    BackgroundWork work_;
    Clients clients_;
    LocalRoom room_{loop_, settings_, work_, log_};
    Server server_{loop_, settings_, log_, work_, clients_, metrics_, room_};
    std::array<bool, kClients> reaped_{};
    int steps_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Files files;
    Run run(files.FreshStore());
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t control = data[at++];
        const ConnectionId id = (control & 3) + 1;
        const std::size_t count = std::min<std::size_t>(control >> 2, size - at);
        if (count == 0)
            run.Step();
        else
            run.Feed(id, bytes + at, count);
        at += count;
    }
    return 0;
}
