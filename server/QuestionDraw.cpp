#include "server/QuestionDraw.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace server {
namespace {

// The candidates of one category, least recently drawn first.
struct Group {
    std::string category;
    std::vector<std::size_t> members;
    std::size_t next = 0;  // the first not taken
    int taken = 0;
};

}  // namespace

Difficulty QuestionDraw::Placed(Difficulty written, std::int64_t answered, std::int64_t right)
{
    if (answered < kMeasuredFrom)
        return written;
    const double share = static_cast<double>(right) / static_cast<double>(answered);
    return share >= kEasyShare ? Difficulty::Easy : share < kHardShare ? Difficulty::Hard : Difficulty::Medium;
}

std::int64_t QuestionDraw::RestDraws(std::size_t eligible, int count)
{
    if (count <= 0)
        return 0;
    const auto questions = static_cast<std::int64_t>(eligible);
    return std::max<std::int64_t>(0, std::min(questions * 9 / (10 * count), questions / count - 1));
}

std::vector<std::size_t> QuestionDraw::Choose(const std::vector<DrawCandidate>& pool, std::int64_t draw, int count,
                                              std::mt19937_64& random)
{
    std::vector<std::size_t> order(pool.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);  // ties in random order
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pool[a].lastDrawn < pool[b].lastDrawn; });
    std::vector<Group> groups;
    for (const std::size_t index : order) {
        auto group = std::ranges::find(groups, pool[index].category, &Group::category);
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{pool[index].category, {}});
        group->members.push_back(index);
    }
    std::shuffle(groups.begin(), groups.end(), random);  // ties between categories in random order

    const std::int64_t rest = RestDraws(pool.size(), count);
    const auto rested = [&](std::size_t index) {
        return pool[index].lastDrawn == 0 || draw - pool[index].lastDrawn > rest;
    };
    // How many a group gives this game while the others can fill it. Questions without a
    // category: one. A category too small to give its even share to every game: its size over
    // rest + 1, in whole questions, so that it gives a little to every game rather than all it
    // has to a few games and then none.
    const auto categories = static_cast<std::int64_t>(
        std::ranges::count_if(groups, [](const Group& group) { return !group.category.empty(); }));
    const std::int64_t evenShare = categories == 0 ? count : (count + categories - 1) / categories;
    const auto ration = [&](const Group& group) {
        const auto size = static_cast<std::int64_t>(group.members.size());
        if (group.category.empty())
            return std::int64_t{1};
        if (size >= evenShare * (rest + 1))
            return std::int64_t{count};
        return size * draw / (rest + 1) - size * (draw - 1) / (rest + 1);
    };
    // A group with fewer questions in this game goes first, then the one whose next question
    // was drawn longest ago; questions without a category take a second place last.
    const auto priority = [&](const Group& group) {
        const int load = group.category.empty() && group.taken > 0 ? count + group.taken : group.taken;
        return std::pair(load, pool[group.members[group.next]].lastDrawn);
    };
    struct Pass {
        bool restedOnly;
        bool rationed;
    };
    std::vector<std::size_t> chosen;
    for (const Pass pass : {Pass{true, true}, Pass{true, false}, Pass{false, false}}) {
        while (chosen.size() < static_cast<std::size_t>(count)) {
            Group* best = nullptr;
            for (Group& group : groups) {
                if (group.next == group.members.size() || (pass.restedOnly && !rested(group.members[group.next])) ||
                    (pass.rationed && group.taken >= ration(group)))
                    continue;
                if (!best || priority(group) < priority(*best))
                    best = &group;
            }
            if (!best)
                break;
            chosen.push_back(best->members[best->next++]);
            ++best->taken;
        }
    }

    std::shuffle(chosen.begin(), chosen.end(), random);  // random within a difficulty
    std::stable_sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
        const auto placed = [&](std::size_t index) {
            return Placed(pool[index].written, pool[index].answered, pool[index].right);
        };
        return placed(a) < placed(b);
    });
    return chosen;
}

}  // namespace server
