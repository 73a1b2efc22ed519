#pragma once

#include <cstdint>
#include <functional>

// The wall clock as the run-time library gives it: whole seconds since 1970, and the
// milliseconds of the current second.
struct WallClockTime {
    std::int64_t time = 0;
    int millitm = 0;  // 0..999
};

WallClockTime AfxGetWallClock();

// Replaces the clock, so that a test can set the time; an empty function restores the
// system's clock.
void AfxSetWallClock(std::function<WallClockTime()> clock);
