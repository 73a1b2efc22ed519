// The game window on a screen of two device pixels to each of the window's pixels, as a 4K
// desktop has them (QT_SCALE_FACTOR=2): the layout stays in the window's own pixels, and text,
// lines and boxes are drawn at the screen's resolution, not blown up from a smaller image.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>

#include "app/GameDlg.h"
#include "tests/support/GameSession.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;

// Set before main, and so before the Qt application is made.
[[maybe_unused]] const bool kOnADoubleDensityScreen = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

const QColor kBlack(0, 0, 0), kBlue(0, 0, 255);

// How many 2 x 2 blocks of screen pixels, aligned as the window's pixels are, hold more than
// one colour; a picture made at the window's resolution and doubled has none.
int MixedBlocks(const QImage& screen, const QRect& area)
{
    int mixed = 0;
    for (int y = 2 * area.top(); y < 2 * (area.bottom() + 1); y += 2)
        for (int x = 2 * area.left(); x < 2 * (area.right() + 1); x += 2) {
            const QRgb corner = screen.pixel(x, y);
            mixed += screen.pixel(x + 1, y) != corner || screen.pixel(x, y + 1) != corner ||
                     screen.pixel(x + 1, y + 1) != corner;
        }
    return mixed;
}

TEST(PixelRatioTwo, TheScreenHasTwiceThePixelsEachWayAndDrawsItsTextAtThem)
{
    GameSession session;
    ASSERT_TRUE(session.Play([&] {
        ASSERT_EQ(session.Widget()->devicePixelRatio(), 2.0);
        CGameDlg& dlg = session.Window();
        const std::string question = "Which river flows through the city of Budapest?";
        ASSERT_TRUE(
            session.Deliver(wire::Encode(wire::to_client::Question{question, "The Danube", "The Rhine", "The Elbe",
                                                                   "The Vistula", "The Tisza", 1, 3, "GEO"}),
                            [&] { return dlg.m_strQuestion == question; }));
        const int L = session.L();
        session.Seconds(2);
        session.Click(100, 9 * L + L / 2);
        const QImage screen = session.Screen();
        ASSERT_EQ(screen.size(), QSize(1220, 782)) << "the client area of 610 x 391, twice each way";

        const QRect questionArea(L, 2 * L, 400 - L, 4 * L);
        EXPECT_TRUE(session.Shows(question, questionArea, kBlack));
        EXPECT_TRUE(session.Shows("The Rhine", {L, 9 * L, 400 - L, L}, kBlue)) << "in the second answer's line";
        EXPECT_TRUE(session.Shows("Time Left:", {450, 4 * L, 100, L}, kBlack));
        EXPECT_GT(MixedBlocks(screen, questionArea), 100) << "not a doubled copy of a smaller rendering";

        ASSERT_TRUE(session.Deliver(wire::Encode(wire::to_client::EndGame{"Ann", 5000}), [&] {
            return session.Screen().pixelColor(2 * 395, 2 * (6 * L - 3)) == Qt::white;
        }));
        EXPECT_TRUE(session.BannerFramed(QImage(VANTIX_SOURCE_DIR "/data/WINNER.BMP")))
            << "the border two screen pixels wide, the picture doubled around it";
    }));
}

}  // namespace
