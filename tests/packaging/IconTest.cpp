// The icon files of the desktop show the same pixels as the program's own window icon.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt/GdiObjects.h"
#include "res/ProgramIcon.h"

namespace {

TEST(Icon, ThePngFilesShowTheProgramIcon)
{
    const IconResource icon = ProgramIcon(0);
    for (const IconImage& image : icon.images) {
        const QImage expected = IconImageToQImage(image);
        for (const int scale : {1, 2, 4, 8}) {
            if (image.size == 16 && scale > 1)
                continue;  // only the 32-pixel image is blown up
            const int side = image.size * scale;
            const std::string path = std::string(VANTIX_BINARY_DIR) + "/packaging/icons/" + std::to_string(side) + "x" +
                                     std::to_string(side) + "/vantix.png";
            const QImage png(QString::fromStdString(path));
            ASSERT_EQ(png.size(), QSize(side, side)) << path;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    ASSERT_EQ(png.pixel(x, y), expected.pixel(x / scale, y / scale)) << path << " at " << x << "," << y;
        }
    }
}

}  // namespace
