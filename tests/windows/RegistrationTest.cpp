// The registration form that the server's "GETPLAYER" opens: filled in from the login, sent
// as "NEWPLAYER" in the wire's order, kept open by each failed check.
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/GameDlg.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/windows/SideWindowTesting.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;
using Registration = LoggedInTest;

const std::string kGetPlayer = wire::Encode(wire::to_client::GetPlayer{});
// Sent by the game window's "Top Ten" once the form is closed: what came before it on the
// wire is all the form sent.
const std::string kMarker = wire::Encode(wire::to_server::TopTen{});

void ChooseSex(QWidget* form, const QString& key) { QTest::keyClicks(Control(form, IDC_SEX), key); }

TEST_F(Registration, TheFormStartsFromTheLoginAndSendsTheFieldsInWireOrder)
{
    const std::string expected = wire::Encode(wire::to_server::NewPlayer{
        "ann2", "pw", "Ann Smith", "Springfield, IL", "USA", "None.", "None.", "likes maps\r\nand quizzes", "F", 42});
    QStringList shown, sexEntries;
    bool cancelShown = true;
    ModalScript script;
    LogInThen(script, [this](QWidget*) { server->Send(kGetPlayer); });
    script.When("Player Information", [&](QWidget* form) {
        for (int id : {IDC_LOGIN_NAME, IDC_PASSWORD, IDC_CLEAN_NAME, IDC_CITY_STATE, IDC_COUNTRY, IDC_EMAIL, IDC_TEAM,
                       IDC_COMMENTS, IDC_SEX, IDC_AGE})
            shown << Text(form, id);
        auto* sex = qobject_cast<QComboBox*>(Control(form, IDC_SEX));
        for (int i = 0; i < sex->count(); ++i)
            sexEntries << sex->itemText(i);
        cancelShown = Control(form, IDCANCEL)->isVisible();

        Retype(form, IDC_LOGIN_NAME, "ann2");
        TypeInto(form, IDC_CLEAN_NAME, "Ann Smith");
        TypeInto(form, IDC_CITY_STATE, "Springfield, IL");
        TypeInto(form, IDC_COUNTRY, "USA");
        TypeInto(form, IDC_COMMENTS, "likes maps");
        QTest::keyClick(Control(form, IDC_COMMENTS), Qt::Key_Return);  // a new line, not OK
        QTest::keyClicks(Control(form, IDC_COMMENTS), "and quizzes");
        ChooseSex(form, "F");
        Retype(form, IDC_AGE, " 42 ");
        ClickButton(form, IDOK);
    });
    EndOnceReceived(script, expected.size());
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(shown, QStringList({"ann", "pw", "", "", "", "", "", "", "", "0"}));
    EXPECT_EQ(sexEntries, QStringList({"?", "F", "M"})) << "sorted";
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(ReceivedAfterLogin(), expected);
    EXPECT_EQ(dlg.m_strName, "ann") << "the game window keeps the name of the login";
}

// Each check that fails shows its box and keeps the form open with what was typed; Escape
// and the close box close it. Nothing is sent.
TEST_F(Registration, FailedChecksKeepTheFormAndNothingIsSent)
{
    const struct {
        const char* what;
        std::function<void(QWidget* form)> act;
        QString message;
        bool focusOnAge;
    } steps[] = {
        {"OK at once", [](QWidget*) {}, "Please fill in all the fields", false},
        {"no sex chosen",
         [](QWidget* form) {
             TypeInto(form, IDC_CLEAN_NAME, "Ann Smith");
             TypeInto(form, IDC_CITY_STATE, "Springfield");
             TypeInto(form, IDC_COUNTRY, "USA");
         },
         "Please fill in all the fields", false},
        {"age 4a",
         [](QWidget* form) {
             ChooseSex(form, "M");
             Retype(form, IDC_AGE, "4a");
         },
         "Please enter an integer.", true},
        {"empty age", [](QWidget* form) { Retype(form, IDC_AGE, ""); }, "Please enter an integer.", true},
        {"empty country",
         [](QWidget* form) {
             Retype(form, IDC_AGE, "30");
             Retype(form, IDC_COUNTRY, "");
         },
         "Please fill in all the fields", false},
    };
    std::vector<QString> messages;
    std::vector<bool> ageFocusedAfter;
    QStringList keptAfterwards;
    ModalScript script;
    LogInThen(script, [this](QWidget*) { server->Send(kGetPlayer); });
    for (const auto& step : steps) {
        script
            .When("Player Information",
                  [&](QWidget* form) {
                      if (!messages.empty())
                          ageFocusedAfter.push_back(HasFocus(form, IDC_AGE));
                      step.act(form);
                      ClickButton(form, IDOK);
                  })
            .When("Vantix", [&](QWidget* box) {
                messages.push_back(MessageText(box));
                PressOk(box);
            });
    }
    script
        .When("Player Information",
              [&](QWidget* form) {
                  ageFocusedAfter.push_back(HasFocus(form, IDC_AGE));
                  for (int id : {IDC_LOGIN_NAME, IDC_CLEAN_NAME, IDC_CITY_STATE, IDC_COUNTRY, IDC_SEX, IDC_AGE})
                      keptAfterwards << Text(form, id);
                  QTest::keyClick(form, Qt::Key_Escape);
              })
        .When("Orbelle", [this](QWidget*) { server->Send(kGetPlayer); })
        .When("Player Information", [](QWidget* form) { form->close(); });
    EndOnceReceived(script, kMarker.size(), IDC_TOPTEN);
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    ASSERT_EQ(messages.size(), std::size(steps));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i], steps[i].message) << steps[i].what;
        if (steps[i].focusOnAge) {
            EXPECT_TRUE(ageFocusedAfter[i]) << steps[i].what;
        }
    }
    EXPECT_EQ(keptAfterwards, QStringList({"ann", "Ann Smith", "Springfield", "", "M", "30"}));
    EXPECT_EQ(ReceivedAfterLogin(), kMarker);
}

}  // namespace
