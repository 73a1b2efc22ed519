// The fixed values of the game protocol that both ends must agree on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wire {

// The version a client announces in "LOGIN"; the server answers any other with "BADVERSION".
inline constexpr std::string_view kClientVersion = "1.0.0.4";

// The game server's TCP port.
inline constexpr std::uint16_t kGamePort = 2;

// Stands in place of the first field of the row after a list's last row.
inline constexpr std::string_view kListEnd = "NOMORE";

// Every question has this many answers, numbered from 1; 0 means no answer.
inline constexpr int kAnswerCount = 5;

// A question is open for this many seconds of the client's countdown.
inline constexpr int kQuestionSeconds = 30;

// A peek costs the player this many points of the game's score.
inline constexpr int kPeekCost = 100;

// The points an answer chosen now locks in, when the countdown shows secondsLeft (1 to 29)
// seconds: 1000 down to 20 seconds, then falling in nineteen steps. Both ends compute it,
// the client to show and report the points, the server to check what a client reports; the
// arithmetic is the client's own, left to right in double precision and truncated.
constexpr int PointsLeft(int secondsLeft)
{
    if (secondsLeft >= 20)
        return 1000;
    return static_cast<int>(secondsLeft * 0.05263157894736842 * 1000.0);
}

// The category codes of "QUESTION"; any other code is played over the default picture.
inline constexpr std::array<std::string_view, 5> kCategoryCodes = {"MOV", "GEO", "HIS", "SPO", "BUS"};

}  // namespace wire
