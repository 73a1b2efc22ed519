// Writes the program icon as a PNG for the desktop: the icon image of a given size, each
// pixel blown up to a square of `scale` pixels. Used at build time only.
//
// Usage: vantix-icon-png SIZE SCALE OUTPUT.png
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/ProgramIcon.h"

namespace {

// The 16 colours of a 16-colour display, in their usual order, as the icon's digits name them.
constexpr std::uint32_t kColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

void PutBigEndian(std::string& out, std::uint32_t value, int bytes = 4)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compressing the icon failed");
    out.resize(size);
    return out;
}

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    png += typed;
    PutBigEndian(png, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()));
}

std::string Png(const IconImage& image, int scale)
{
    const int side = image.size * scale;
    std::string pixels;  // rows of RGBA, each after its filter byte (none)
    for (int y = 0; y < side; ++y) {
        pixels += '\0';
        const std::string row = image.rows.at(y / scale);
        for (int x = 0; x < side; ++x) {
            const char c = row.at(x / scale);
            const int index = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            PutBigEndian(pixels, index < 0 ? 0 : kColours[index], 3);
            pixels += static_cast<char>(index < 0 ? 0 : 0xFF);
        }
    }
    std::string header;
    PutBigEndian(header, side);
    PutBigEndian(header, side);
    header += "\x08\x06";    // 8 bits a channel, RGBA
    header.append(3, '\0');  // deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Deflate(pixels));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SIZE SCALE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const int size = std::stoi(argv[1]);
    const int scale = std::stoi(argv[2]);
    for (const IconImage& image : ProgramIcon(0).images) {
        if (image.size != size)
            continue;
        std::ofstream out(argv[3], std::ios::binary);
        out << Png(image, scale);
        return out.good() ? 0 : 1;
    }
    std::fprintf(stderr, "%s: the icon has no image of %d pixels\n", argv[0], size);
    return 1;
}
