// Writes the seed corpora of the fuzz targets into the folder given (tests/fuzz/corpus):
// - wire/: every short row of the table of wire bytes, good, reader-only and corrupt;
// - archive/: each short server row alone, and all of them one after another, in pieces of a
//   few sizes;
// - picture/: each of the game's pictures cut to its two bottom rows.
// Files of the same name are replaced; others (inputs that runs found) stay.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/ArchiveInput.h"
#include "tests/wire/WireBytes.h"

namespace {

namespace fs = std::filesystem;

// Longer rows (the strings at the largest prefix boundaries) would only slow the fuzzers.
constexpr std::size_t kLongestSeed = 512;

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWireSeeds(const fs::path& folder)
{
    std::vector<wire_bytes::MessageRow> rows = wire_bytes::GoodRows();
    for (wire_bytes::MessageRow& row : wire_bytes::ReaderOnlyRows())
        rows.push_back(std::move(row));
    std::string serverStream;
    for (const wire_bytes::MessageRow& row : rows) {
        if (row.bytes.size() > kLongestSeed)
            continue;
        Write(folder / "wire" / row.name, row.bytes);
        if (std::holds_alternative<wire::ToClient>(row.message)) {
            Write(folder / "archive" / row.name, fuzz::JoinArchiveInput({4096}, row.bytes));
            serverStream += row.bytes;
        }
    }
    for (const wire_bytes::CorruptRow& row : wire_bytes::CorruptRows())
        Write(folder / "wire" / ("Corrupt" + row.name), row.bytes);
    Write(folder / "archive" / "AllServerRowsInOnePiece", fuzz::JoinArchiveInput({4096}, serverStream));
    Write(folder / "archive" / "AllServerRowsByteByByte", fuzz::JoinArchiveInput({1}, serverStream));
    Write(folder / "archive" / "AllServerRowsInOddPieces", fuzz::JoinArchiveInput({3, 1, 7, 2}, serverStream));
}

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The picture's headers and colour table, and its two bottom rows (the first in the file).
void WritePictureSeeds(const fs::path& folder)
{
    for (const char* name :
         {"BACK.BMP", "MOVIES.BMP", "GEOGRAPH.BMP", "HISTORY.BMP", "SPORTS.BMP", "BUSINESS.BMP", "WINNER.BMP"}) {
        std::string bmp = Read(fs::path(VANTIX_SOURCE_DIR) / "data" / name);
        const std::uint32_t pixelOffset = Get32(bmp, 10);
        const std::uint32_t width = Get32(bmp, 18);
        const std::uint32_t bitsPerPixel = Get32(bmp, 28) & 0xFFFF;
        const std::uint32_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        bmp.resize(pixelOffset + 2 * rowBytes);
        Put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
        Put32(bmp, 22, 2);
        Put32(bmp, 34, 2 * rowBytes);
        Write(folder / "picture" / name, bmp);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    WriteWireSeeds(argv[1]);
    WritePictureSeeds(argv[1]);
    return 0;
}
