#include "server/LocalRoom.h"

#include <cstdio>
#include <random>

namespace server {

std::string LocalRoom::RunName()
{
    std::random_device random;
    char name[17];
    std::snprintf(name, sizeof name, "%08x%08x", random(), random());
    return name;
}

void LocalRoom::Publish(const GameEvent& event)
{
    asio::post(loop_, [this, event] { host_->On(event); });
}

void LocalRoom::Report(const Settlement& settlement)
{
    asio::post(loop_, [this, settlement] { clock_.OnSettled(settlement); });
}

void LocalRoom::Checkpoint(std::int64_t game, const std::vector<Standing>& rows)
{
    if (game != scoresGame_) {
        scores_.clear();
        scoresGame_ = game;
    }
    for (const Standing& row : rows)
        scores_[row.accountId] = row;
}

void LocalRoom::Restore(std::int64_t, std::int64_t, std::function<void(std::optional<Standing>)> done)
{
    // The node's own table still holds the row of a player who comes back.
    asio::post(loop_, [done = std::move(done)] { done(std::nullopt); });
}

void LocalRoom::ReadScores(std::int64_t game, std::function<void(std::vector<Standing>)> done)
{
    std::vector<Standing> rows;
    if (game == scoresGame_)
        for (const auto& [accountId, row] : scores_)
            rows.push_back(row);
    asio::post(loop_, [rows = std::move(rows), done = std::move(done)]() mutable { done(std::move(rows)); });
}

void LocalRoom::Joined()
{
    asio::post(loop_, [this] { clock_.Joined(); });
}

}  // namespace server
