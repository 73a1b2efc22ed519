#include "platform/WallClock.h"

#include <time.h>

namespace {

std::function<WallClockTime()>& Replacement()
{
    static std::function<WallClockTime()> clock;
    return clock;
}

}  // namespace

WallClockTime AfxGetWallClock()
{
    if (Replacement())
        return Replacement()();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec / 1'000'000)};
}

void AfxSetWallClock(std::function<WallClockTime()> clock) { Replacement() = std::move(clock); }
