// The "HALL" answer: the best ten results of today and of the last 30 days. It changes only
// when a game is recorded or the day turns, so it is built once and then reused. It is read
// on the store's reading connection; whoever asks while that is under way waits for the same
// read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/BackgroundWork.h"
#include "server/EventLog.h"
#include "server/ThreadMessages.h"

namespace server {

class HallOfFame {
public:
    static constexpr int kDays = 30;
    using Give = std::function<void(SharedBytes)>;

    HallOfFame(BackgroundWork& work, EventLog& log) : work_(work), log_(log) {}

    // The encoded message when it is up to date, otherwise null.
    SharedBytes Fresh() const;
    // Reads the message and gives it on the loop; while the store does not answer, the one
    // built last (an empty one if none was).
    void Load(Give give);
    void Invalidate();

private:
    BackgroundWork& work_;
    EventLog& log_;
    std::string day_;             // the day the message was built for; empty when it must be rebuilt
    std::uint64_t recorded_ = 0;  // games recorded so far, so that a read begun before the last is not kept
    SharedBytes message_;
    std::vector<Give> waiting_;
};

}  // namespace server
