#include "tests/support/GameSession.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <array>
#include <functional>

#include "app/GameDlg.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowWidget.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/support/ModalScript.h"
#include "wire/MessageCatalogue.h"

namespace test_support {
namespace {

const std::string kLogin = LoginBytes("ann", "pw");

}  // namespace

GameSession::GameSession(const std::vector<std::string>& missingPictures, Ticks ticks) : m_ticks(ticks)
{
    m_folder = MakePictureFolder(missingPictures);
    m_server = ServerAtFallback();
    if (m_ticks == Ticks::FromTheTest)
        AfxSetWallClock([this] { return m_now; });
}

GameSession::~GameSession() { AfxSetWallClock({}); }

bool GameSession::Play(const std::function<void()>& play)
{
    m_dlg = std::make_unique<CGameDlg>();
    bool played = false;
    ModalScript script;
    script.When("Login to Trivia Server", [](QWidget* prompt) { LogIn(prompt, "ann", "pw"); })
        .When("Orbelle", [&](QWidget* window) {
            m_widget = window;
            m_server->WaitForBytes(kLogin.size());
            if (m_ticks == Ticks::FromTheTest)
                m_dlg->KillTimer(1);
            play();
            played = true;
            ClickButton(window, IDOK);
        });
    RunGameWindow(*m_dlg);
    m_widget = nullptr;
    return script.Done() && played;
}

bool GameSession::Deliver(const std::string& bytes, const std::function<bool()>& handled)
{
    m_server->Send(bytes);
    return RunEventsUntil(handled);
}

void GameSession::Tick(int ticks)
{
    for (int i = 0; i < ticks; ++i)
        m_dlg->SendMessage({MessageKind::Timer, 1});
}

void GameSession::SetClock(std::int64_t seconds, int millis) { m_now = {seconds, millis}; }

void GameSession::Click(int x, int y) { QTest::mouseClick(m_widget, Qt::LeftButton, {}, QPoint(x, y)); }

std::string GameSession::Sent() const
{
    const std::string received = m_server->Received();
    return received.size() >= kLogin.size() ? received.substr(kLogin.size()) : std::string();
}

QImage GameSession::Screen() const { return static_cast<WindowWidget*>(m_widget)->BackingImage(); }

int GameSession::L() const { return m_dlg->m_nLineHeight; }

namespace {

// Calls `check` with each screen pixel of an area of the window and its colour; false as soon
// as one call is.
bool EachPixel(const QImage& screen, const QRect& area, const std::function<bool(QPoint, QColor)>& check)
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect pixels = QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect();
    const QRect visible = pixels.intersected(screen.rect());
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x)
            if (!check(QPoint(x, y), screen.pixelColor(x, y)))
                return false;
    return true;
}

}  // namespace

bool GameSession::Shows(const std::string& text, const QRect& area, QColor colour) const
{
    const QImage screen = Screen();
    QImage glyphs(screen.size(), QImage::Format_ARGB32);
    glyphs.setDevicePixelRatio(screen.devicePixelRatio());
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        painter.setFont(m_dlg->m_fontArial.m_hObject->font);
        painter.setPen(Qt::black);
        painter.setClipRect(area);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(text));
    }
    return EachPixel(screen, area,
                     [&](QPoint at, QColor shown) { return (qAlpha(glyphs.pixel(at)) != 0) == (shown == colour); });
}

bool GameSession::Lacks(const QRect& area, QColor colour) const
{
    return EachPixel(Screen(), area, [&](QPoint, QColor shown) { return shown != colour; });
}

bool GameSession::Fills(const QRect& area, QColor colour) const
{
    return EachPixel(Screen(), area, [&](QPoint, QColor shown) { return shown == colour; });
}

bool GameSession::ShowsPicture(const QRect& area, const QImage& picture) const
{
    const QImage screen = Screen();
    const qreal ratio = screen.devicePixelRatio();
    return EachPixel(screen, area, [&](QPoint at, QColor shown) {
        const int x = static_cast<int>(at.x() / ratio), y = static_cast<int>(at.y() / ratio);
        return shown == picture.pixelColor(x % picture.width(), y % picture.height());
    });
}

bool GameSession::BannerFramed(const QImage& picture) const
{
    const QRect box(L(), 2 * L(), 400 - L(), 4 * L());
    const QRect around = box.adjusted(-1, -1, 1, 1);
    const auto sides = [](const QRect& rect) {
        return std::array<QRect, 4>{
            QRect(rect.left(), rect.top(), rect.width(), 1), QRect(rect.left(), rect.bottom(), rect.width(), 1),
            QRect(rect.left(), rect.top(), 1, rect.height()), QRect(rect.right(), rect.top(), 1, rect.height())};
    };
    for (const QRect& side : sides(box))
        if (!Fills(side, Qt::black))
            return false;
    for (const QRect& side : sides(around))
        if (!ShowsPicture(side, picture))
            return false;
    return true;
}

}  // namespace test_support
