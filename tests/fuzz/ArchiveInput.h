// The input of the archive target: a header that says in which pieces the stream arrives,
// then the stream. The header is a byte k, then 1 + k % 8 little-endian 16-bit values, each
// a piece size modulo kLargestPiece, plus one; the pieces repeat in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Larger than an archive's buffer, so that pieces can fill it and overflow it.
inline constexpr std::size_t kLargestPiece = 6000;

struct ArchiveInput {
    std::vector<std::size_t> pieces;
    std::string_view stream;
};

// Nothing when the input is too short for its header.
inline std::optional<ArchiveInput> SplitArchiveInput(std::string_view input)
{
    if (input.empty())
        return std::nullopt;
    const std::size_t count = 1 + static_cast<std::uint8_t>(input[0]) % 8;
    if (input.size() < 1 + 2 * count)
        return std::nullopt;
    ArchiveInput split;
    for (std::size_t i = 0; i < count; ++i) {
        const auto low = static_cast<std::uint8_t>(input[1 + 2 * i]);
        const auto high = static_cast<std::uint8_t>(input[2 + 2 * i]);
        split.pieces.push_back(1 + (low | high << 8) % kLargestPiece);
    }
    split.stream = input.substr(1 + 2 * count);
    return split;
}

// The input that splits into these pieces (1 to 8 of them, each 1 to kLargestPiece) and stream.
inline std::string JoinArchiveInput(const std::vector<std::size_t>& pieces, std::string_view stream)
{
    std::string input(1, static_cast<char>(pieces.size() - 1));
    for (const std::size_t piece : pieces) {
        input += static_cast<char>((piece - 1) & 0xFF);
        input += static_cast<char>((piece - 1) >> 8);
    }
    return input.append(stream);
}

}  // namespace fuzz
