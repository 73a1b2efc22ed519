// The client on a desktop whose locale writes numbers with a decimal comma (de_DE): the
// numbers the tables show keep their point, and the rest of the desktop's locale stays.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "app/GameDlg.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/windows/SideWindowTesting.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;
using DecimalCommaDesktop = LoggedInTest;

// The desktop's locale, as the program finds it in its environment when it starts: set before
// main, and so before the Qt application is made. The build makes the locale in the tests'
// folder.
[[maybe_unused]] const bool kOnAGermanDesktop =
    setenv("LOCPATH", VANTIX_BINARY_DIR "/tests/locales", 1) == 0 && setenv("LC_ALL", "de_DE.UTF-8", 1) == 0;

TEST_F(DecimalCommaDesktop, TheDesktopsLocaleStaysForAllButNumbers)
{
    for (const int category : {LC_CTYPE, LC_COLLATE, LC_TIME, LC_MONETARY, LC_MESSAGES})
        EXPECT_STREQ(std::setlocale(category, nullptr), "de_DE.UTF-8") << "category " << category;
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(DecimalCommaDesktop, TopTenShowsItsTimesWithAPoint)
{
    const std::string request = wire::Encode(wire::to_server::TopTen{});
    std::vector<QStringList> rows;
    ModalScript script;
    LogInThen(script, [&](QWidget* game) {
        ClickButton(game, IDC_TOPTEN);
        ReceivedAfterLogin(request.size());
        server->Send(wire::Encode(wire::to_client::TopTen{{{"cy", -20, 3, 3.5, 1234.5}}}));
    });
    script
        .When("Top Scores",
              [&](QWidget* table) {
                  rows = Read(table, IDC_SCORE_LIST).rows;
                  QTest::keyClick(table, Qt::Key_Escape);
              })
        .When("Orbelle", [](QWidget* game) { ClickButton(game, IDOK); });
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].join("|").toStdString(), "cy|-20|3|  3.50|1234.50");
}

}  // namespace
