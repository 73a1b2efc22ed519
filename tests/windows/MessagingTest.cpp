// The messaging window and the profile view: opened by the server's "PLAYMESS", a sorted
// player list, the game window's log, texts and profile requests to the selected player; it
// stays usable while a modal window is open over the game window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <functional>

#include "app/GameDlg.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/windows/SideWindowTesting.h"
#include "wire/MessageCatalogue.h"
#include "windows/MessageDlg.h"

namespace {

using namespace test_support;
using namespace wire::to_client;
using Messaging = LoggedInTest;

const QString kTitle = "Send a Message ";
const std::string kMessageRequest = wire::Encode(wire::to_server::PlayerList{});
const std::string kHallRequest = wire::Encode(wire::to_server::Hall{});

std::string SendMess(const std::string& to, const std::string& text)
{
    return wire::Encode(wire::to_server::SendMess{to, text});
}
std::string SendProfile(const std::string& name) { return wire::Encode(wire::to_server::SendProfile{name}); }

QListWidget* PlayerList(QWidget* window) { return qobject_cast<QListWidget*>(Control(window, IDC_PLAYER_LIST)); }

QStringList Entries(QWidget* window)
{
    QStringList entries;
    for (int i = 0; i < PlayerList(window)->count(); ++i)
        entries << PlayerList(window)->item(i)->text();
    return entries;
}

void Select(QWidget* window, int entry)
{
    QListWidget* list = PlayerList(window);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(entry)).center());
}

TEST_F(Messaging, TheSortedListNamesWhomTheTextAndTheProfileRequestGoTo)
{
    const std::string expected =
        kMessageRequest + SendMess("bob", "hi bob") + SendMess("bob", "again") + SendProfile("bob");
    QStringList entries;
    QPoint place, expectedPlace;
    QString inputAfterSend, logAfterSend;
    bool inputFocused = false;
    int selectedAfterSend = -1;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [this](QWidget* game) {
        ClickButton(game, IDC_MESSAGE);
        ReceivedAfterLogin(kMessageRequest.size());
        server->Send(wire::Encode(PlayMess{{"cy", "ann", "bob"}}));
    });
    script.When(kTitle, [&](QWidget* window) {
        entries = Entries(window);
        place = window->pos();
        expectedPlace = FindWindow("Orbelle")->mapToGlobal(QPoint(0, 100 * 13 / 8));
        Select(window, 1);
        TypeInto(window, IDC_MESSAGE_INPUT, "hi bob");
        ClickButton(window, IDC_SEND);
        inputAfterSend = Text(window, IDC_MESSAGE_INPUT);
        inputFocused = HasFocus(window, IDC_MESSAGE_INPUT);
        logAfterSend = Text(window, IDC_MESSAGE_LOG);
        selectedAfterSend = PlayerList(window)->currentRow();
        QTest::keyClicks(Control(window, IDC_MESSAGE_INPUT), "again");
        QTest::keyClick(Control(window, IDC_MESSAGE_INPUT), Qt::Key_Return);  // "Send" is the default button
        ClickButton(window, IDC_PLAYER);
        ReceivedAfterLogin(expected.size());
        ClickButton(window, IDOK);
    });
    script.When("Orbelle", [](QWidget* game) { ClickButton(game, IDOK); });
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(entries, QStringList({"ann", "bob", "cy"}));
    EXPECT_EQ(place, expectedPlace) << "at (0, 100) dialog units of the game window's client area";
    EXPECT_EQ(ReceivedAfterLogin(), expected);
    EXPECT_EQ(inputAfterSend, "");
    EXPECT_TRUE(inputFocused);
    EXPECT_EQ(logAfterSend, "hi bob\r\n");
    EXPECT_EQ(selectedAfterSend, 1);
    EXPECT_EQ(dlg.m_strMessageLog, "hi bob\r\nagain\r\n");
    EXPECT_EQ(dlg.m_pMessageDlg, nullptr);
}

TEST_F(Messaging, WithNoPlayerChosenNothingIsSentLoggedOrCleared)
{
    QStringList messages;
    QString inputAfterwards;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [this](QWidget*) { server->Send(wire::Encode(PlayMess{})); });
    script
        .When(kTitle,
              [&](QWidget* window) {
                  TypeInto(window, IDC_MESSAGE_INPUT, "lost");
                  ClickButton(window, IDC_SEND);
              })
        .When("Vantix",
              [&](QWidget* box) {
                  messages << MessageText(box);
                  PressOk(box);
              })
        .When(kTitle, [](QWidget* window) { ClickButton(window, IDC_PLAYER); })
        .When("Vantix",
              [&](QWidget* box) {
                  messages << MessageText(box);
                  PressOk(box);
              })
        .When(kTitle, [&](QWidget* window) {
            inputAfterwards = Text(window, IDC_MESSAGE_INPUT);
            QTest::keyClick(window, Qt::Key_Escape);
        });
    EndOnceReceived(script, kHallRequest.size(), IDC_HALLOFFAME);
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(messages, QStringList({"Please choose a player", "Please choose a player"}));
    EXPECT_EQ(inputAfterwards, "lost");
    EXPECT_EQ(dlg.m_strMessageLog, "");
    EXPECT_EQ(ReceivedAfterLogin(), kHallRequest);
}

QWidget* WaitForWindows(std::size_t count, std::vector<QWidget*>& windows)
{
    RunEventsUntil([&] {
        windows.clear();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == kTitle)
                windows.push_back(window);
        return windows.size() == count;
    });
    return windows.empty() ? nullptr : windows.front();
}

// Texts that arrive with no window open are logged and each answered with "MESSAGE"; the
// window opens showing the whole log scrolled to its end, and a text for an open window is
// shown there, scrolled to the end again, and not answered.
TEST_F(Messaging, ReceivedTextsGoToTheLogAndOnlyAClosedWindowAsksForTheList)
{
    std::string log, lines;
    for (int i = 1; i <= 12; ++i) {
        log += "line " + std::to_string(i) + "\r\n";
        lines += wire::Encode(RecMess{"line " + std::to_string(i)});
    }
    const auto scrolledToEnd = [](QWidget* window) {
        QScrollBar* bar = qobject_cast<QPlainTextEdit*>(Control(window, IDC_MESSAGE_LOG))->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    QString logShownAtOpening, logShownLater;
    bool scrolledAtOpening = false, scrolledLater = false;
    std::string receivedWhileOpen;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [&](QWidget* game) {
        server->Send(lines);
        RunUntilReceivedAfterLogin(12 * kMessageRequest.size());
        server->Send(wire::Encode(PlayMess{{"ann"}}));
        std::vector<QWidget*> windows;
        QWidget* window = WaitForWindows(1, windows);
        ASSERT_NE(window, nullptr);
        logShownAtOpening = Text(window, IDC_MESSAGE_LOG);
        scrolledAtOpening = scrolledToEnd(window);

        server->Send(wire::Encode(RecMess{"later"}));
        RunEventsUntil([&] { return dlg.m_strMessageLog == log + "later\r\n"; });
        logShownLater = Text(window, IDC_MESSAGE_LOG);
        scrolledLater = scrolledToEnd(window);
        receivedWhileOpen = ReceivedAfterLogin();
        ClickButton(window, IDOK);
        ClickButton(game, IDOK);
    });
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(logShownAtOpening.toStdString(), log);
    EXPECT_TRUE(scrolledAtOpening) << "the last line is in view";
    EXPECT_EQ(logShownLater.toStdString(), log + "later\r\n");
    EXPECT_TRUE(scrolledLater);
    std::string replies;
    for (int i = 0; i < 12; ++i)
        replies += kMessageRequest;
    EXPECT_EQ(receivedWhileOpen, replies) << "a text for an open window is not answered";
}

// "Done", Escape and the close box each close the window and leave the game window with none
// recorded, so that the next text is answered with "MESSAGE".
TEST_F(Messaging, EachWayOfClosingTheWindowForgetsIt)
{
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* window) { ClickButton(window, IDOK); },
        [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); },
        [](QWidget* window) { window->close(); },
    };
    std::vector<bool> closed;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [&](QWidget* game) {
        for (std::size_t way = 0; way < std::size(ways); ++way) {
            server->Send(wire::Encode(PlayMess{{"ann"}}));
            std::vector<QWidget*> windows;
            QWidget* window = WaitForWindows(1, windows);
            ASSERT_NE(window, nullptr);
            ways[way](window);
            closed.push_back(WaitForWindows(0, windows) == nullptr && dlg.m_pMessageDlg == nullptr);
            server->Send(wire::Encode(RecMess{"after " + std::to_string(way)}));
            RunUntilReceivedAfterLogin((way + 1) * kMessageRequest.size());
        }
        ClickButton(game, IDOK);
    });
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(closed, std::vector<bool>(std::size(ways), true));
    EXPECT_EQ(ReceivedAfterLogin(), kMessageRequest + kMessageRequest + kMessageRequest);
    EXPECT_EQ(dlg.m_strMessageLog, "after 0\r\nafter 1\r\nafter 2\r\n");
}

// A second "PLAYMESS" opens a second window, which becomes the recorded one; closing either
// leaves the game window with none recorded, so the next text is answered with "MESSAGE".
TEST_F(Messaging, ASecondListOpensASecondWindowAndClosingEitherForgetsBoth)
{
    QStringList logs;
    CMessageDlg* recordedWithBoth = nullptr;
    CMessageDlg* recordedAfterClosingOne = nullptr;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [&](QWidget* game) {
        server->Send(wire::Encode(RecMess{"hello"}));
        RunUntilReceivedAfterLogin(kMessageRequest.size());
        server->Send(wire::Encode(PlayMess{{"ann"}}) + wire::Encode(PlayMess{{"bob"}}));
        std::vector<QWidget*> windows;
        WaitForWindows(2, windows);
        ASSERT_EQ(windows.size(), 2u);
        for (QWidget* window : windows)
            logs << Entries(window).join(",") + ":" + Text(window, IDC_MESSAGE_LOG);
        recordedWithBoth = dlg.m_pMessageDlg;
        QWidget* older = Entries(windows[0]) == QStringList{"ann"} ? windows[0] : windows[1];
        QWidget* newer = older == windows[0] ? windows[1] : windows[0];
        ClickButton(older, IDOK);
        recordedAfterClosingOne = dlg.m_pMessageDlg;
        server->Send(wire::Encode(RecMess{"again"}));
        RunUntilReceivedAfterLogin(2 * kMessageRequest.size());
        ClickButton(newer, IDOK);
        ClickButton(game, IDOK);
    });
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    logs.sort();
    EXPECT_EQ(logs, QStringList({"ann:hello\r\n", "bob:hello\r\n"}));
    EXPECT_NE(recordedWithBoth, nullptr);
    EXPECT_EQ(recordedAfterClosingOne, nullptr);
    EXPECT_EQ(ReceivedAfterLogin(), kMessageRequest + kMessageRequest);
}

// The profile shows the received fields under the name selected when it arrives; the
// messaging window stays usable while the profile is open over the game window.
TEST_F(Messaging, AProfileShowsItsFieldsUnderTheNameSelectedWhenItArrives)
{
    const RecProfile profiles[] = {
        {"Norway", "Oslo", "ann@example.org", "Owls", "Likes maps\r\nand walks", "F", -1, 5120, 12}, {}};
    const int boxes[] = {IDC_PROFILE_NAME,
                         IDC_PROFILE_CITY_STATE,
                         IDC_PROFILE_COUNTRY,
                         IDC_PROFILE_EMAIL,
                         IDC_PROFILE_TEAM,
                         IDC_PROFILE_INFO,
                         IDC_SEX,
                         IDC_AGE,
                         IDC_AVERAGE_SCORE,
                         IDC_GAMES_PLAYED};
    std::vector<QStringList> shown;
    bool allReadOnly = true;
    std::string expected;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [this](QWidget*) { server->Send(wire::Encode(PlayMess{{"bob", "ann"}})); });
    for (const RecProfile& profile : profiles) {
        script
            .When(kTitle,
                  [&, profile](QWidget* window) {
                      Select(window, 1);  // bob
                      ClickButton(window, IDC_PLAYER);
                      expected += SendProfile("bob");
                      ReceivedAfterLogin(expected.size());
                      Select(window, 0);  // ann, before the answer arrives
                      server->Send(wire::Encode(profile));
                  })
            .When("Player Profile", [&](QWidget* form) {
                QStringList texts;
                for (int id : boxes) {
                    texts << Text(form, id);
                    allReadOnly = allReadOnly && Control(form, id)->property("readOnly").toBool();
                }
                shown.push_back(texts);
                QWidget* window = FindWindow(kTitle);
                TypeInto(window, IDC_MESSAGE_INPUT, "seen");
                ClickButton(window, IDC_SEND);
                expected += SendMess("ann", "seen");
                ClickButton(form, IDOK);
            });
    }
    script.When(kTitle, [](QWidget* window) { ClickButton(window, IDOK); }).When("Orbelle", [](QWidget* game) {
        ClickButton(game, IDOK);
    });
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QStringList({"ann", "Oslo", "Norway", "ann@example.org", "Owls", "Likes maps\r\nand walks", "F",
                                     "-1", "5120", "12"}));
    EXPECT_EQ(shown[1], QStringList({"ann", "", "", "", "", "", "", "0", "0", "0"}));
    EXPECT_TRUE(allReadOnly);
    EXPECT_EQ(ReceivedAfterLogin(), expected);
}

// While a table is open over the game window, the game window takes no clicks or keys; the
// messaging window goes on working. Input comes through the window system here, as a
// person's does.
TEST_F(Messaging, WhileATableIsOpenOnlyTheGameWindowWaits)
{
    const std::string expected = SendMess("ann", "during") + kHallRequest;
    bool gameStillRunning = false;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [this](QWidget*) { server->Send(wire::Encode(PlayMess{{"ann"}}) + wire::Encode(TopTen{})); });
    script.When("Top Scores", [&](QWidget* table) {
        QWidget* game = FindWindow("Orbelle");
        QWidget* hallOfFame = Control(game, IDC_HALLOFFAME);
        ClickThroughWindowSystem(hallOfFame, hallOfFame->rect().center());
        QTest::keyClick(game->windowHandle(), Qt::Key_Escape);
        game->close();
        QWidget* window = FindWindow(kTitle);
        QListWidget* list = PlayerList(window);
        ClickThroughWindowSystem(list->viewport(), list->visualItemRect(list->item(0)).center());
        TypeInto(window, IDC_MESSAGE_INPUT, "during");
        ClickThroughWindowSystem(Control(window, IDC_SEND), Control(window, IDC_SEND)->rect().center());
        gameStillRunning = game->isVisible();
        ClickButton(table, IDOK);
    });
    EndOnceReceived(script, expected.size(), IDC_HALLOFFAME);
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_TRUE(gameStillRunning);
    EXPECT_EQ(ReceivedAfterLogin(), expected);
}

}  // namespace
