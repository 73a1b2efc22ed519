// The real game window in play, for tests: its pictures in a folder of its own, logged in as
// "ann" to a scripted game server at the fallback address, its ticks and wall clock in the
// test's hands. The test's play runs once the window is up; the window closes afterwards.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WallClock.h"
#include "tests/support/ScriptedPeer.h"

class CGameDlg;
class QWidget;

namespace test_support {

class GameSession {
public:
    enum class Ticks { FromTheTest, FromTheTimer };

    // The pictures given are left out of the window's folder.
    explicit GameSession(const std::vector<std::string>& missingPictures = {}, Ticks ticks = Ticks::FromTheTest);
    ~GameSession();

    // Runs the game window and, once it is up and logged in, `play`; true when all of it ran.
    bool Play(const std::function<void()>& play);

    CGameDlg& Window() { return *m_dlg; }
    QWidget* Widget() const { return m_widget; }
    ScriptedPeer& Server() { return *m_server; }

    // Sends the bytes and lets the window handle them until `handled` holds.
    bool Deliver(const std::string& bytes, const std::function<bool()>& handled);
    // Delivers timer ticks; five make a second of the countdown.
    void Tick(int ticks = 1);
    void Seconds(int seconds) { Tick(5 * seconds); }
    void SetClock(std::int64_t seconds, int millis);
    // A left-button press at a point of the client area.
    void Click(int x, int y);
    // What the server received after "LOGIN".
    std::string Sent() const;
    // What the window's client area shows, in the screen's pixels.
    QImage Screen() const;
    // Areas are in the window's own pixels; each check looks at every screen pixel they cover.
    // Whether the area shows exactly this text in this colour in the screen font, drawn at the
    // screen's resolution, and no other pixel of that colour: each line in its one colour,
    // with no trace of another.
    bool Shows(const std::string& text, const QRect& area, QColor colour) const;
    // Whether no pixel of the area has this colour.
    bool Lacks(const QRect& area, QColor colour) const;
    // Whether every pixel of the area has this colour.
    bool Fills(const QRect& area, QColor colour) const;
    // Whether the area shows the picture tiled from the window's top-left corner.
    bool ShowsPicture(const QRect& area, const QImage& picture) const;
    // Whether the winner banner's box (from L to 400 across, from 2L to 6L down) has its
    // whole border, one window pixel wide, in black, and the picture shows right outside it.
    bool BannerFramed(const QImage& picture) const;
    // The line height L of the screen's layout.
    int L() const;

private:
    std::string m_folder;
    std::unique_ptr<ScriptedPeer> m_server;
    std::unique_ptr<CGameDlg> m_dlg;
    QWidget* m_widget = nullptr;
    Ticks m_ticks;
    WallClockTime m_now{1'000'000, 0};
};

}  // namespace test_support
