#include "server/Lobby.h"

namespace server {

std::string Lobby::Fold(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

Session* Lobby::Enter(Session& session)
{
    Session*& slot = players_[Fold(session.name)];
    Session* previous = slot;
    slot = &session;
    return previous;
}

bool Lobby::Leave(const Session& session)
{
    const auto it = players_.find(Fold(session.name));
    if (it == players_.end() || it->second != &session)
        return false;
    players_.erase(it);
    return true;
}

Session* Lobby::Find(std::string_view name) const
{
    const auto it = players_.find(Fold(name));
    return it == players_.end() ? nullptr : it->second;
}

std::vector<std::string> Lobby::OthersThan(const Session& asker,
                                           const std::vector<std::pair<std::string, std::string>>& elsewhere) const
{
    // Both are in order already: merged as far as the list goes, each name once.
    const std::string askerName = Fold(asker.name);
    std::vector<std::string> names;
    auto here = players_.begin();
    auto there = elsewhere.begin();
    while (names.size() < kMaxListed && (here != players_.end() || there != elsewhere.end())) {
        const bool takeHere = there == elsewhere.end() || (here != players_.end() && here->first <= there->first);
        const std::string& folded = takeHere ? here->first : there->first;
        const std::string& name = takeHere ? here->second->name : there->second;
        if (takeHere && there != elsewhere.end() && there->first == folded)
            ++there;  // the same player, here and in the cluster's list
        if (folded != askerName)
            names.push_back(name);
        if (takeHere)
            ++here;
        else
            ++there;
    }
    return names;
}

}  // namespace server
