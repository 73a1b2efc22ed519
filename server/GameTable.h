// The standings of the game being played: one row per account that has been sent a
// question of it, ranked by score, then by the lower total answer time, then by name.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

struct Standing {
    std::int64_t accountId = 0;
    std::string name;  // as it travels
    std::int64_t score = 0;
    double totalTime = 0.0;  // sum of the accepted times of each question's latest answer
    int lastAnswer = 0;      // of the latest settled question, 0 when none
    double lastAnswerTime = 0.0;
    // The question whose settlement last changed the row: of two rows of one account (a player
    // who moved to another node of a cluster), the later is the one that counts.
    int round = 0;
};

class GameTable {
public:
    // The row of an account, made on first use.
    Standing& Row(std::int64_t accountId, const std::string& name);
    Standing* Find(std::int64_t accountId);

    // The best `limit` rows, best first.
    std::vector<const Standing*> Ranked(std::size_t limit) const;
    std::vector<const Standing*> All() const { return Ranked(rows_.size()); }

    void Clear()
    {
        rows_.clear();
        changed_.clear();
    }
    // Notes a change of the row, to be shared at the next settlement; and takes those noted.
    void Changed(std::int64_t accountId) { changed_.push_back(accountId); }
    std::vector<Standing> TakeChanged();

    static bool Better(const Standing& a, const Standing& b);
    // The best `limit` of rows from several tables, one row for each account (its latest).
    static std::vector<Standing> Merge(std::vector<Standing> rows, std::size_t limit);
    // A score as a 32-bit wire field; peeks without end could take it below the range.
    static std::int32_t WireScore(std::int64_t score);

private:
    std::unordered_map<std::int64_t, Standing> rows_;
    std::vector<std::int64_t> changed_;
};

}  // namespace server
