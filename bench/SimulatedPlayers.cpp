#include "bench/SimulatedPlayers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "bench/LoadFixture.h"
#include "server/ScoreRules.h"
#include "wire/MessageCatalogue.h"

namespace bench {
namespace {

constexpr int kMaxConnecting = 256;
constexpr int kPlayersPerSourceAddress = 20000;  // stays within one address's ephemeral ports

}  // namespace

struct SimulatedPlayers::Player {
    int index = 0;
    int fd = -1;
    bool connected = false;
    bool loggedIn = false;
    std::string in;
    std::string out;
    int questions = 0;  // received so far
    double tickPhase = 0.2;
    Clock::time_point questionArrived;
    Clock::time_point arrived;  // when what `in` holds was taken in
    bool unread = false;        // listed in unread_
    int correct = 0, answer = 0, answerPoints = 0, score = 0, peekCost = 0;
    double totalTime = 0, lastTime = 0;
};

SimulatedPlayers::SimulatedPlayers(const CrowdSettings& settings) : settings_(settings), random_(settings.seed)
{
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < settings.players; ++i) {
        auto* player = new Player;
        player->index = i;
        player->tickPhase = Uniform(0.2, 1.0);
        players_.push_back(player);
    }
}

SimulatedPlayers::~SimulatedPlayers()
{
    for (Player* player : players_) {
        if (player->fd >= 0)
            close(player->fd);
        delete player;
    }
    close(epoll_);
}

double SimulatedPlayers::Uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random_);
}

void SimulatedPlayers::Connect(int index)
{
    Player& player = *players_[static_cast<std::size_t>(index)];
    player.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (player.fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    setsockopt(player.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<std::uint32_t>(index / kPlayersPerSourceAddress));
    bind(player.fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(2);
    server.sin_addr.s_addr = htonl(settings_.servers[static_cast<std::size_t>(index) % settings_.servers.size()]);
    if (connect(player.fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)
        throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT;
    event.data.ptr = &player;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, player.fd, &event);
    ++connecting_;
}

void SimulatedPlayers::Send(Player& player, const std::string& bytes)
{
    ++sent_;
    if (player.out.empty()) {
        const ssize_t n = send(player.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(bytes.size()))
            return;
        if (n < 0 && errno != EAGAIN)
            throw std::runtime_error("player " + std::to_string(player.index) + " lost its connection");
        player.out.assign(bytes, n < 0 ? 0 : static_cast<std::size_t>(n));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT;
        event.data.ptr = &player;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, player.fd, &event);
        return;
    }
    player.out += bytes;
}

void SimulatedPlayers::OnWritable(Player& player)
{
    if (!player.connected) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(player.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            throw std::runtime_error(std::string("connecting: ") + std::strerror(error));
        player.connected = true;
        --connecting_;
        // The table comes back only once the login has succeeded: that is how a player knows.
        Send(player, wire::Encode(
                         wire::to_server::Login{PlayerName(player.index), "bench", std::string(wire::kClientVersion)}));
        Send(player, wire::Encode(wire::to_server::TopTen{}));
    }
    while (!player.out.empty()) {
        const ssize_t n = send(player.fd, player.out.data(), player.out.size(), MSG_NOSIGNAL);
        if (n < 0)
            return;
        player.out.erase(0, static_cast<std::size_t>(n));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = &player;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, player.fd, &event);
}

void SimulatedPlayers::OnReadable(Player& player)
{
    char chunk[16384];
    const ssize_t n = recv(player.fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        if (n < 0 && errno == EAGAIN)
            return;
        throw std::runtime_error("the server closed the connection of player " + std::to_string(player.index));
    }
    if (!player.unread) {
        player.unread = true;
        player.arrived = Clock::now();
        unread_.push_back(&player);
    }
    player.in.append(chunk, static_cast<std::size_t>(n));
}

void SimulatedPlayers::Read(Player& player)
{
    for (;;) {
        wire::ToClient message;
        const auto result = wire::Decode(player.in, message, 1 << 20);
        if (result.status == wire::DecodeStatus::Incomplete)
            return;
        if (result.status == wire::DecodeStatus::Invalid)
            throw std::runtime_error("unreadable message from the server: " + result.error);
        player.in.erase(0, result.used);
        using namespace wire::to_client;
        if (const auto* question = std::get_if<Question>(&message))
            OnQuestion(player, question->correctAnswer, question->questionNumber, question->question, player.arrived);
        else if (std::holds_alternative<TopTen>(message) && !player.loggedIn) {
            player.loggedIn = true;
            ++loggedIn_;
        } else if (std::holds_alternative<RecMess>(message))
            Send(player,
                 wire::Encode(
                     wire::to_server::PlayerList{}));  // as the client does while its messaging window is closed
        else if (std::holds_alternative<EndGame>(message))
            Settle(player);
        else if (std::holds_alternative<GetPlayer>(message) || std::holds_alternative<BadVersion>(message))
            throw std::runtime_error("the server refused player " + std::to_string(player.index));
    }
}

void SimulatedPlayers::Settle(Player& player)
{
    if (player.answer != 0 && player.answer == player.correct)
        player.score += player.answerPoints;
    player.answer = player.answerPoints = 0;
}

void SimulatedPlayers::OnQuestion(Player& player, int correct, int number, const std::string& text,
                                  Clock::time_point arrived)
{
    Settle(player);
    if (number == 1)
        player.score = player.peekCost = 0;
    player.correct = correct;
    player.lastTime = 0;
    player.questionArrived = arrived;
    ++player.questions;

    if (measuring_) {
        const std::uint64_t key = std::hash<std::string_view>{}(text)*31 + static_cast<std::uint64_t>(number);
        auto first = firstArrival_.try_emplace(key, arrived).first;
        if (first->second >= measureFrom_) {
            Delivery& delivery = deliveries_[key];
            delivery.number = number;
            delivery.delaysMs.push_back(std::chrono::duration<double, std::milli>(arrived - first->second).count());
        }
    }

    const double window = settings_.questionSeconds;
    const auto plan = [&](double seconds, Action action) {
        events_.push({arrived + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                      player.index, action, player.questions});
    };
    plan(Uniform(0.05, 0.6) * window, Action::Answer);
    if (Uniform(0, 1) < 0.25)
        plan(Uniform(0.6, 0.9) * window, Action::Answer);
    if (Uniform(0, 1) < 0.1)
        plan(Uniform(0.1, 0.9) * window, Action::Peek);
    if (Uniform(0, 1) < 0.05)
        plan(Uniform(0.1, 0.9) * window, Action::TopTen);
    if (Uniform(0, 1) < 0.02)
        plan(Uniform(0.1, 0.9) * window, Action::Hall);
    if (Uniform(0, 1) < 0.02)
        plan(Uniform(0.1, 0.9) * window, Action::Message);
}

void SimulatedPlayers::Perform(const Event& event)
{
    Player& player = *players_[static_cast<std::size_t>(event.player)];
    if (event.question != player.questions)
        return;  // planned for an earlier question
    switch (event.action) {
    case Action::Answer: {
        // Client seconds: the countdown runs at 30 s per question whatever the server's pace.
        const double seconds = std::chrono::duration<double>(Clock::now() - player.questionArrived).count() * 30.0 /
                               settings_.questionSeconds;
        const int choice = Uniform(0, 1) < 0.75 ? player.correct : static_cast<int>(Uniform(1, 6));
        if (choice == player.answer)
            return;
        const int steps = seconds < player.tickPhase ? 0 : static_cast<int>(std::floor(seconds - player.tickPhase)) + 1;
        const int points = wire::PointsLeft(std::max(1, 30 - steps));
        player.totalTime = player.totalTime - player.lastTime + seconds;
        player.lastTime = seconds;
        Send(player, wire::Encode(wire::to_server::Score{
                         player.score - player.peekCost + (choice == player.correct ? points : 0), choice,
                         player.answer, player.totalTime, player.lastTime}));
        player.answer = choice;
        player.answerPoints = points;
        break;
    }
    case Action::Peek:
        player.peekCost += 100;
        Send(player, wire::Encode(wire::to_server::Score{
                         player.score - player.peekCost + (player.answer == player.correct ? player.answerPoints : 0),
                         player.answer, player.answer, player.totalTime, player.lastTime}));
        Send(player, wire::Encode(wire::to_server::Peek{}));
        break;
    case Action::TopTen:
        Send(player, wire::Encode(wire::to_server::TopTen{}));
        break;
    case Action::Hall:
        Send(player, wire::Encode(wire::to_server::Hall{}));
        break;
    case Action::Message: {
        const int other = static_cast<int>(Uniform(0, settings_.players));
        Send(player, wire::Encode(wire::to_server::SendMess{PlayerName(other), "good luck!"}));
        break;
    }
    }
}

void SimulatedPlayers::Turn(Clock::time_point until)
{
    const auto now = Clock::now();
    auto wake = until;
    if (!events_.empty())
        wake = std::min(wake, events_.top().at);
    int timeout = static_cast<int>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));
    // Everything that has arrived is taken in, and its time noted, before any of it is read:
    // the players must not be what holds a fan-out up.
    for (;;) {
        epoll_event ready[512];
        const int count = epoll_wait(epoll_, ready, 512, timeout);
        if (count <= 0)
            break;
        timeout = 0;
        for (int i = 0; i < count; ++i) {
            Player& player = *static_cast<Player*>(ready[i].data.ptr);
            if (ready[i].events & (EPOLLOUT | EPOLLERR))
                OnWritable(player);
            if (ready[i].events & EPOLLIN)
                OnReadable(player);
        }
    }
    for (Player* player : unread_) {
        player->unread = false;
        Read(*player);
    }
    unread_.clear();
    for (const auto due = Clock::now(); !events_.empty() && events_.top().at <= due;) {
        const Event event = events_.top();
        events_.pop();
        Perform(event);
    }
}

double SimulatedPlayers::LogIn(int count)
{
    count = std::min(count, settings_.players);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::minutes(30);
    while (loggedIn_ < count) {
        while (connecting_ < kMaxConnecting && nextToConnect_ < count)
            Connect(nextToConnect_++);
        if (Clock::now() > deadline)
            throw std::runtime_error("logins did not finish in time");
        Turn(Clock::now() + std::chrono::milliseconds(50));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<Delivery> SimulatedPlayers::Play(int count)
{
    measuring_ = true;
    measureFrom_ = Clock::now();
    const auto complete = [&] {
        int done = 0;
        for (const auto& [key, delivery] : deliveries_)
            done += static_cast<int>(delivery.delaysMs.size()) == settings_.players;
        return done;
    };
    const auto deadline = Clock::now() + std::chrono::minutes(30);
    while (complete() < count) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the questions did not arrive in time");
        Turn(Clock::now() + std::chrono::milliseconds(50));
    }
    measuring_ = false;
    std::vector<Delivery> result;
    for (auto& [key, delivery] : deliveries_)
        if (static_cast<int>(delivery.delaysMs.size()) == settings_.players)
            result.push_back(std::move(delivery));
    return result;
}

}  // namespace bench
