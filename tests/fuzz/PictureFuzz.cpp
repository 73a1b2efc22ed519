// The game's picture loader on arbitrary files: the bytes become a file that LoadPicture
// reads as it reads the game's pictures. A bitmap, when one is made, has the size the header
// states; what is made is deleted again, so that the leak checker sees every loss.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Gdi.h"
#include "screen/Picture.h"
#include "tests/fuzz/Require.h"

namespace {

using fuzz::Require;

// A file in memory, rewritten for every input.
class MemoryFile {
public:
    MemoryFile() : m_fd(memfd_create("picture", 0)), m_path("/proc/self/fd/" + std::to_string(m_fd))
    {
        Require(m_fd >= 0, "a file in memory can be made");
    }
    ~MemoryFile() { close(m_fd); }

    const char* Hold(const std::uint8_t* data, std::size_t size)
    {
        Require(ftruncate(m_fd, 0) == 0 && pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size),
                "the file in memory takes the input");
        return m_path.c_str();
    }

private:
    int m_fd;
    std::string m_path;
};

std::int32_t HeaderValue(const std::uint8_t* data, std::size_t offset)
{
    return static_cast<std::int32_t>(data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
                                     static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    const Picture picture = LoadPicture(nullptr, file.Hold(data, size));
    BITMAP bitmap;
    if (GetBitmap(picture.hBitmap, &bitmap)) {
        const std::int64_t height = HeaderValue(data, 22);
        Require(bitmap.bmWidth == HeaderValue(data, 18) && bitmap.bmHeight == std::llabs(height),
                "a bitmap has the size its header states");
    }
    DeleteObject(picture.hBitmap);
    DeleteObject(picture.hPalette);
    return 0;
}
