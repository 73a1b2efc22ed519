#include "server/LiveGame.h"

#include <utility>

namespace server {

void LiveGame::Begin(std::int64_t game, int questions)
{
    const std::lock_guard lock(mutex_);
    state_.game = game;
    state_.questions = questions;
    state_.playing = true;
    state_.question.reset();
    state_.topTen.clear();
}

void LiveGame::Ask(Question question)
{
    const std::lock_guard lock(mutex_);
    state_.playing = true;
    state_.question = std::move(question);
}

void LiveGame::Settle()
{
    const std::lock_guard lock(mutex_);
    if (state_.question)
        state_.question->open = false;
}

void LiveGame::Rank(std::vector<Row> topTen)
{
    const std::lock_guard lock(mutex_);
    state_.topTen = std::move(topTen);
}

void LiveGame::Win(Winner winner)
{
    const std::lock_guard lock(mutex_);
    state_.playing = false;
    state_.question.reset();
    state_.lastWinner = std::move(winner);
}

void LiveGame::PlayersByNode(std::map<std::string, std::int64_t> players)
{
    const std::lock_guard lock(mutex_);
    clustered_ = true;
    state_.players = std::move(players);
}

LiveGame::State LiveGame::Read() const
{
    const std::lock_guard lock(mutex_);
    State state = state_;
    if (!clustered_)
        state.players = {{"", playersHere_.load()}};
    return state;
}

}  // namespace server
