// The game under way as the operator's page shows it: the question open, the top ten as the
// players see it, the last winner and the players online (per node in a cluster). The game's
// owner writes it as each event comes, and the room the players per node; the status port's
// threads read copies of it. A write is a few short strings under a lock, never per player.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

class LiveGame {
public:
    using Clock = std::chrono::steady_clock;

    struct Question {
        int number = 0;
        std::string category;  // empty for none
        std::string text;      // UTF-8, as are all texts here
        std::array<std::string, 5> answers;
        int correct = 1;
        Clock::time_point closesAt;
        bool open = true;  // until this node settles it
    };
    struct Row {
        std::string name;
        std::int64_t score = 0;
        double totalTime = 0;
    };
    struct Winner {
        std::int64_t game = 0;
        std::string name;
        std::int64_t score = 0;
    };
    struct State {
        std::int64_t game = 0;  // 0 before the first
        int questions = 0;      // in that game
        bool playing = false;   // from its first question until its winner is named
        std::optional<Question> question;
        std::vector<Row> topTen;
        std::optional<Winner> lastWinner;
        // Players online by node: one row, named "", for a server alone.
        std::map<std::string, std::int64_t> players;
    };

    // From the game's owner.
    void Begin(std::int64_t game, int questions);
    void Ask(Question question);
    void Settle();
    void Rank(std::vector<Row> topTen);
    void Win(Winner winner);
    void PlayersHere(std::int64_t players) { playersHere_ = players; }
    // From a cluster's room, as its heartbeat reads them.
    void PlayersByNode(std::map<std::string, std::int64_t> players);

    // From any thread.
    State Read() const;

private:
    mutable std::mutex mutex_;
    State state_;
    bool clustered_ = false;
    std::atomic<std::int64_t> playersHere_{0};
};

}  // namespace server
