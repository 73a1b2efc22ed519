#include "tests/support/GameSession.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "app/GameDlg.h"
#include "platform/Afx.h"
#include "platform/CWinApp.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowWidget.h"
#include "res/Resource.h"
#include "tests/support/FtpServer.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PrivateNetwork.h"
#include "wire/MessageCatalogue.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

const char* const kPictures[] = {"BACK.BMP",   "MOVIES.BMP",   "GEOGRAPH.BMP", "HISTORY.BMP",
                                 "SPORTS.BMP", "BUSINESS.BMP", "WINNER.BMP"};
const std::string kLogin = wire::Encode(wire::to_server::Login{"ann", "pw", "1.0.0.4"});

}  // namespace

GameSession::GameSession(const std::vector<std::string>& missingPictures, Ticks ticks) : m_ticks(ticks)
{
    m_folder = MakeTempFolder();
    for (const char* picture : kPictures)
        if (std::find(missingPictures.begin(), missingPictures.end(), picture) == missingPictures.end())
            fs::copy_file(fs::path(VANTIX_SOURCE_DIR) / "data" / picture, fs::path(m_folder) / picture);
    fs::current_path(m_folder);
    const std::string added = AddLoopbackAddress("2.2.2.2");
    if (!added.empty() && added.find("File exists") == std::string::npos)
        throw std::runtime_error(added);
    m_server = std::make_unique<ScriptedPeer>("2.2.2.2", 2);
    if (m_ticks == Ticks::FromTheTest)
        AfxSetWallClock([this] { return m_now; });
}

GameSession::~GameSession() { AfxSetWallClock({}); }

bool GameSession::Play(const std::function<void()>& play)
{
    m_dlg = std::make_unique<CGameDlg>();
    bool played = false;
    ModalScript script;
    script
        .When("Login to Trivia Server",
              [](QWidget* prompt) {
                  TypeInto(prompt, IDC_NAME, "ann");
                  TypeInto(prompt, IDC_PASSWORD, "pw");
                  ClickButton(prompt, IDOK);
              })
        .When("Orbelle", [&](QWidget* window) {
            m_widget = window;
            m_server->WaitForBytes(kLogin.size());
            if (m_ticks == Ticks::FromTheTest)
                m_dlg->KillTimer(1);
            play();
            played = true;
            ClickButton(window, IDOK);
        });
    AfxGetApp()->m_pMainWnd = m_dlg.get();
    m_dlg->DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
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

bool GameSession::Shows(const std::string& text, const QRect& area, QColor colour) const
{
    const QImage screen = Screen();
    QImage glyphs(screen.size(), QImage::Format_ARGB32);
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        painter.setFont(m_dlg->m_fontArial.m_hObject->font);
        painter.setPen(Qt::black);
        painter.setClipRect(area);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(text));
    }
    const QRect visible = area.intersected(screen.rect());
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x)
            if ((qAlpha(glyphs.pixel(x, y)) != 0) != (screen.pixelColor(x, y) == colour))
                return false;
    return true;
}

bool GameSession::Lacks(const QRect& area, QColor colour) const
{
    const QImage screen = Screen();
    const QRect visible = area.intersected(screen.rect());
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x)
            if (screen.pixelColor(x, y) == colour)
                return false;
    return true;
}

}  // namespace test_support
