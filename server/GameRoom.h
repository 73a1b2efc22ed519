// What joins the game's clock to the nodes that play its game. The clock (GameClock) decides
// when a game begins, which question goes out when, and ranks the whole game; each node
// (GameHost) sends the questions to its own players, takes their answers and settles them,
// and reports each settlement back. On one server the room is a few direct calls (LocalRoom);
// in a cluster every node's room meets the others' through Redis (ClusterRoom), and only the
// node holding the clock's lock runs a clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "wire/MessageCatalogue.h"
#include "server/GameTable.h"
#include "server/store/Store.h"

namespace server {

// Players by answer: index 1..5 those who chose it, index 0 those who were sent the question.
using AnswerCounts = std::array<int, 6>;

// What the clock says to every node, in this order for each game.
struct GameBegins {
    std::int64_t game = 0;
    int questions = 0;
};
struct QuestionAsked {
    std::int64_t game = 0;
    std::int64_t questionId = 0;         // in the store, for its figures
    wire::to_client::Question question;  // as it goes out, its answers shuffled
};
struct TopTenRanked {
    std::int64_t game = 0;
    int number = 0;  // of the question settled
    wire::to_client::TopTen table;
};
struct WinnerNamed {
    std::int64_t game = 0;
    std::string winner;
    std::int32_t score = 0;
};
using GameEvent = std::variant<GameBegins, QuestionAsked, TopTenRanked, WinnerNamed>;

// What a node tells the clock once it has settled a question for its own players.
struct Settlement {
    std::int64_t game = 0;
    int number = 0;
    std::vector<Standing> best;  // the node's own top ten
    int answered = 0;            // of its players, those who chose an answer
    int right = 0;               // and of them, those who were right
};

// What a clock must know to carry on a game that another clock began.
struct ClockState {
    enum class Phase { Idle, Playing, Recording };
    std::int64_t game = 0;  // the last game begun
    Phase phase = Phase::Idle;
    std::vector<StoredQuestion> questions;
    std::size_t asked = 0;  // questions sent out so far
    bool ranked = false;    // the last of them
    std::vector<AskedQuestion> figures;
};

class GameHost;

class GameRoom {
public:
    virtual ~GameRoom() = default;

    // The node whose players this server serves; events go to it from now on.
    virtual void Attach(GameHost& host) = 0;
    // No more games: the clock, if this room runs one, stops.
    virtual void Stop() = 0;

    // The clock to every node, this one included.
    virtual void Publish(const GameEvent& event) = 0;
    // The clock's state after each of its steps, for a clock that takes over.
    virtual void Save(const ClockState& state) = 0;
    // A node to the clock.
    virtual void Report(const Settlement& settlement) = 0;

    // The game's scores, shared so that the clock can record the whole game and a player who
    // comes back on another node keeps its score: each node puts in the rows a settlement (or
    // a peek) changed; the clock reads them all when the game ends.
    virtual void Checkpoint(std::int64_t game, const std::vector<Standing>& rows) = 0;
    virtual void Restore(std::int64_t game, std::int64_t accountId,
                         std::function<void(std::optional<Standing>)> done) = 0;
    virtual void ReadScores(std::int64_t game, std::function<void(std::vector<Standing>)> done) = 0;

    // The answers to the open question on the other nodes, for a peek: how many players chose
    // each answer (index 1..5; index 0 counts those who were sent it).
    virtual AnswerCounts OthersCounts() const = 0;

    // The key a game is recorded under, the same whichever clock records it.
    virtual std::string GameKey(std::int64_t game) const = 0;
    // A game's record before it is written and once it is: in a cluster it is kept in Redis
    // meanwhile, so that a clock that takes over writes it if this one cannot.
    virtual void Recording(const GameRecord&) {}
    virtual void Recorded(const std::string& /*key*/) {}

    // A node has a new player: the clock starts a game if none is under way.
    virtual void Joined() = 0;
    // For the clock: the nodes that report each settlement, and the players on them all.
    virtual std::size_t Nodes() const = 0;
    virtual std::size_t Players() const = 0;
};

}  // namespace server
