// The two score tables: "Top Ten" and "Hall Of Fame" only ask; the server's answer opens the
// table, filled from the message in the server's order, while the game goes on behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <vector>

#include "app/GameDlg.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/windows/SideWindowTesting.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;
using namespace wire::to_client;
const std::string kTopTenRequest = wire::Encode(wire::to_server::TopTen{});
const std::string kHallRequest = wire::Encode(wire::to_server::Hall{});

class ScoreTables : public LoggedInTest {
protected:
    // For each answer in turn: a click on the button, and once its request is on the wire,
    // the answer; `read` reads the table that opens, which is then closed with Escape. Then
    // the game window's "Done". Returns the game window's run.
    template <class Answer>
    INT_PTR AskAndRead(int button, const std::string& request, const std::vector<Answer>& answers, const QString& title,
                       const std::function<void(QWidget*)>& read)
    {
        ModalScript script;
        LogInThen(script, [](QWidget*) {});
        for (std::size_t asked = 1; asked <= answers.size(); ++asked) {
            script
                .When("Orbelle",
                      [this, button, &request, &answer = answers[asked - 1], asked](QWidget* game) {
                          ClickButton(game, button);
                          ReceivedAfterLogin(request.size() * asked);
                          server->Send(wire::Encode(answer));
                      })
                .When(title, [&read](QWidget* table) {
                    read(table);
                    QTest::keyClick(table, Qt::Key_Escape);
                });
        }
        script.When("Orbelle", [](QWidget* game) { ClickButton(game, IDOK); });
        CGameDlg dlg;
        const INT_PTR result = Run(dlg);
        EXPECT_TRUE(script.Done()) << script.Failure();
        return result;
    }
};

TEST_F(ScoreTables, TopTenShowsTheRowsInTheServersOrder)
{
    const std::string longName(300, 'x');
    TopTen many{{{"cy", -20, 3, 3.5, 123.456}, {"NoMore", 1234, 0, 1234.5, 0.0}, {longName, 0, 5, 30.0, 30.0}}};
    for (int i = 1; i <= 8; ++i)
        many.rows.push_back({"p" + std::to_string(i), 100 - i, 1, 10.0, 1.0});
    std::vector<ListShown> shown;
    AskAndRead<TopTen>(IDC_TOPTEN, kTopTenRequest, {TopTen{}, many}, "Top Scores",
                       [&](QWidget* table) { shown.push_back(Read(table, IDC_SCORE_LIST)); });
    EXPECT_EQ(ReceivedAfterLogin(), kTopTenRequest + kTopTenRequest)
        << "the button sends the request alone; closing the table sends nothing";
    ASSERT_EQ(shown.size(), 2u);
    for (const ListShown& table : shown) {
        EXPECT_EQ(table.headings, QStringList({"Player", "Score", "Last Answer", "Total Time", "Last Answer Time"}));
        EXPECT_EQ(table.widths, (std::vector<int>{80, 80, 80, 80, 120}));
    }
    EXPECT_TRUE(shown[0].rows.empty());
    ASSERT_EQ(shown[1].rows.size(), 11u);
    EXPECT_EQ(shown[1].rows[0], QStringList({"cy", "-20", "3", "  3.50", "123.46"}));
    EXPECT_EQ(shown[1].rows[1], QStringList({"NoMore", "1234", "0", "1234.50", "  0.00"}));
    EXPECT_EQ(shown[1].rows[2], QStringList({QString::fromStdString(longName), "0", "5", " 30.00", " 30.00"}));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(shown[1].rows[2 + i][0], QString("p%1").arg(i));
}

TEST_F(ScoreTables, HallOfFameShowsItsTwoListsEachFromItsOwnRows)
{
    std::vector<std::pair<ListShown, ListShown>> shown;
    AskAndRead<Hall>(
        IDC_HALLOFFAME, kHallRequest,
        {Hall{}, Hall{{}, {{"bob", 12000, "2024-04-20"}, {"NOMORe", 11000, "yesterday"}}}}, "Hall of Fame",
        [&](QWidget* table) { shown.emplace_back(Read(table, IDC_SCORE_LIST), Read(table, IDC_SCORE_LIST_30_DAYS)); });
    EXPECT_EQ(ReceivedAfterLogin(), kHallRequest + kHallRequest);
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [today, last30Days] : shown) {
        for (const ListShown& list : {today, last30Days}) {
            EXPECT_EQ(list.headings, QStringList({"Player", "Score", "Score Date"}));
            EXPECT_EQ(list.widths, (std::vector<int>{80, 80, 120}));
        }
    }
    EXPECT_TRUE(shown[0].first.rows.empty());
    EXPECT_TRUE(shown[0].second.rows.empty());
    EXPECT_TRUE(shown[1].first.rows.empty());
    EXPECT_EQ(shown[1].second.rows,
              (std::vector<QStringList>{{"bob", "12000", "2024-04-20"}, {"NOMORe", "11000", "yesterday"}}));
}

std::vector<QWidget*> VisibleWindows(const QString& title)
{
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            windows.push_back(window);
    return windows;
}

// Messages that arrive while a table is open are handled at once, from inside its loop: a
// second table opens above the first, a question is shown and its countdown goes on, and a
// text behind it is answered, all while both tables are open.
TEST_F(ScoreTables, MessagesArrivingWhileATableIsOpenAreHandledAtOnce)
{
    const std::string autoReply = wire::Encode(wire::to_server::PlayerList{});
    QStringList tablesOpen;
    std::string receivedWhileOpen;
    std::string questionWhileOpen;
    bool countingDownWhileOpen = false;
    CGameDlg dlg;
    ModalScript script;
    LogInThen(script, [&](QWidget* game) {
        ClickButton(game, IDC_TOPTEN);
        ClickButton(game, IDC_TOPTEN);
        ReceivedAfterLogin(2 * kTopTenRequest.size());
        server->Send(wire::Encode(TopTen{{{"ann", 100, 1, 1.0, 1.0}}}));
    });
    script
        .When("Top Scores",
              [&](QWidget*) {
                  server->Send(wire::Encode(TopTen{{{"bob", 200, 2, 2.0, 2.0}}}) +
                               wire::Encode(Question{"Q?", "a", "b", "c", "d", "e", 3, 1, "GEO"}) +
                               wire::Encode(RecMess{"hello"}));
              })
        .When(
            "both tables",
            [] {
                const auto tables = VisibleWindows("Top Scores");
                return tables.size() == 2 ? tables.front() : nullptr;
            },
            [&](QWidget*) {
                RunUntilReceivedAfterLogin(2 * kTopTenRequest.size() + autoReply.size());
                receivedWhileOpen = ReceivedAfterLogin();
                questionWhileOpen = dlg.m_strQuestion;
                countingDownWhileOpen = RunEventsUntil([&] { return dlg.m_nTimeLeft < 30; }, 10000) &&
                                        VisibleWindows("Top Scores").size() == 2;
                for (QWidget* table : VisibleWindows("Top Scores")) {
                    tablesOpen << Read(table, IDC_SCORE_LIST).rows.at(0).at(0);
                    QTest::keyClick(table, Qt::Key_Escape);
                }
            })
        .When("Orbelle", [](QWidget* game) { ClickButton(game, IDOK); });
    EXPECT_EQ(Run(dlg), IDOK);
    ASSERT_TRUE(script.Done()) << script.Failure();
    tablesOpen.sort();
    EXPECT_EQ(tablesOpen, QStringList({"ann", "bob"}));
    EXPECT_EQ(receivedWhileOpen, kTopTenRequest + kTopTenRequest + autoReply);
    EXPECT_EQ(questionWhileOpen, "Q?");
    EXPECT_TRUE(countingDownWhileOpen);
    EXPECT_EQ(dlg.m_strMessageLog, "hello\r\n");
}

}  // namespace
