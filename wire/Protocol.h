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

// The category codes of "QUESTION"; any other code is played over the default picture.
inline constexpr std::array<std::string_view, 5> kCategoryCodes = {"MOV", "GEO", "HIS", "SPO", "BUS"};

}  // namespace wire
