// The question form of the game window's "New Question": "NEWQUESTION" in the wire's order,
// the integer check of the correct answer, the question that must be there.
#include <gtest/gtest.h>

#include <QLabel>
#include <climits>
#include <optional>

#include "app/GameDlg.h"
#include "res/Resource.h"
#include "tests/support/GameWindowRun.h"
#include "tests/windows/SideWindowTesting.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;
using QuestionSubmission = LoggedInTest;

const std::string kMarker = wire::Encode(wire::to_server::TopTen{});

std::string NewQuestion(const std::string& question, const std::string& answer1, const std::string& answer2,
                        std::int32_t correct)
{
    return wire::Encode(
        wire::to_server::NewQuestion{question, answer1, answer2, "None given", "None given", "None given", correct});
}

TEST_F(QuestionSubmission, TheFormSendsQuestionAnswersAndCorrectAnswer)
{
    const std::string expected = NewQuestion("What is the capital of Norway?", "Bergen", "Oslo", 2);
    QStringList shown;
    ModalScript script;
    LogInThen(script, [](QWidget* game) { ClickButton(game, IDC_NEWQUESTION); });
    script.When("Submit Question", [&](QWidget* form) {
        for (int id :
             {IDC_NEW_QUESTION, IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3, IDC_ANSWER4, IDC_ANSWER5, IDC_CORRECT_ANSWER})
            shown << Text(form, id);
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->text().startsWith("Thank you"))
                shown << label->text();
        TypeInto(form, IDC_NEW_QUESTION, "What is the capital of Norway?");
        TypeInto(form, IDC_ANSWER1, "Bergen");
        TypeInto(form, IDC_ANSWER2, "Oslo");
        Retype(form, IDC_CORRECT_ANSWER, "2");
        QTest::keyClick(Control(form, IDC_CORRECT_ANSWER), Qt::Key_Return);  // the default button
    });
    EndOnceReceived(script, expected.size());
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(shown, QStringList({"", "", "", "", "", "", "0",
                                  "Thank you for taking the time to submit a question.  Questions are reviewed first, "
                                  "and then if they make the grade, are inserted into the database.  Please feel free "
                                  "to submit as many questions as you like."}));
    EXPECT_EQ(ReceivedAfterLogin(), expected);
}

// Each row opens the form anew, types a question and the correct answer, and presses OK.
TEST_F(QuestionSubmission, TheCorrectAnswerMustBeAnIntegerAndMayBeAnyInteger)
{
    const struct {
        QString typed;
        std::optional<std::int32_t> sent;  // none: "Please enter an integer.", nothing sent
    } rows[] = {
        {" 42 ", 42}, {"\t-7\t", -7}, {"4a", std::nullopt}, {"", std::nullopt},           {"-", std::nullopt},
        {"+7", 7},    {"7", 7},       {"-1", -1},           {"2147483648", std::nullopt}, {"-2147483648", INT_MIN},
    };
    std::vector<QString> messages;
    std::vector<QString> keptAfterwards;
    std::vector<bool> focusedAfterwards;
    ModalScript script;
    LogInThen(script, [](QWidget* game) { ClickButton(game, IDC_NEWQUESTION); });
    std::string expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        script.When("Submit Question", [&row](QWidget* form) {
            TypeInto(form, IDC_NEW_QUESTION, "Q?");
            // A tab cannot be typed into a box; it can be pasted.
            qobject_cast<QLineEdit*>(Control(form, IDC_CORRECT_ANSWER))->setText(row.typed);
            ClickButton(form, IDOK);
        });
        if (row.sent) {
            expected += NewQuestion("Q?", "None given", "None given", *row.sent);
        } else {
            script
                .When("Vantix",
                      [&](QWidget* box) {
                          messages.push_back(MessageText(box));
                          PressOk(box);
                      })
                .When("Submit Question", [&](QWidget* form) {
                    focusedAfterwards.push_back(HasFocus(form, IDC_CORRECT_ANSWER));
                    keptAfterwards.push_back(Text(form, IDC_CORRECT_ANSWER));
                    QTest::keyClick(form, Qt::Key_Escape);
                });
        }
        if (i + 1 < std::size(rows))
            script.When("Orbelle", [](QWidget* game) { ClickButton(game, IDC_NEWQUESTION); });
    }
    EndOnceReceived(script, expected.size() + kMarker.size(), IDC_TOPTEN);
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(ReceivedAfterLogin(), expected + kMarker);
    EXPECT_EQ(messages, std::vector<QString>(4, "Please enter an integer."));
    EXPECT_EQ(keptAfterwards, (std::vector<QString>{"4a", "", "-", "2147483648"}));
    EXPECT_EQ(focusedAfterwards, std::vector<bool>(4, true));
}

// The integer is checked first: an empty question with a bad integer brings up the integer's
// box alone. Each failed check keeps everything typed, and the sent form has it all.
TEST_F(QuestionSubmission, TheChecksComeInOrderAndAFailedOneKeepsWhatWasTyped)
{
    const std::string expected = wire::Encode(wire::to_server::NewQuestion{"Which is largest?", "Oslo", "None given",
                                                                           "Bergen", "None given", "None given", 3});
    const int typedBoxes[] = {IDC_NEW_QUESTION, IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3, IDC_CORRECT_ANSWER};
    QStringList messages;
    std::vector<QStringList> keptAfterEachCheck;
    bool anotherBoxAfterTheFirst = false;
    const auto keep = [&](QWidget* form) {
        QStringList kept;
        for (int id : typedBoxes)
            kept << Text(form, id);
        keptAfterEachCheck.push_back(kept);
    };
    const auto tell = [&](QWidget* box) {
        messages << MessageText(box);
        PressOk(box);
    };
    ModalScript script;
    LogInThen(script, [](QWidget* game) { ClickButton(game, IDC_NEWQUESTION); });
    script
        .When("Submit Question",
              [](QWidget* form) {
                  TypeInto(form, IDC_ANSWER1, "Oslo");
                  TypeInto(form, IDC_ANSWER3, "Bergen");
                  Retype(form, IDC_CORRECT_ANSWER, "three");
                  ClickButton(form, IDOK);
              })
        .When("Vantix", tell)
        .When("Submit Question",
              [&](QWidget* form) {
                  anotherBoxAfterTheFirst = FindWindow("Vantix") != nullptr;
                  keep(form);
                  Retype(form, IDC_CORRECT_ANSWER, "3");
                  ClickButton(form, IDOK);
              })
        .When("Vantix", tell)
        .When("Submit Question", [&](QWidget* form) {
            keep(form);
            TypeInto(form, IDC_NEW_QUESTION, "Which is largest?");
            ClickButton(form, IDOK);
        });
    EndOnceReceived(script, expected.size());
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(messages, QStringList({"Please enter an integer.", "Please fill in the question."}));
    EXPECT_FALSE(anotherBoxAfterTheFirst) << "the question's check waits for a good integer";
    EXPECT_EQ(keptAfterEachCheck,
              (std::vector<QStringList>{{"", "Oslo", "", "Bergen", "three"}, {"", "Oslo", "", "Bergen", "3"}}));
    EXPECT_EQ(ReceivedAfterLogin(), expected);
}

TEST_F(QuestionSubmission, AQuestionMustBeThereAndABlankIsOne)
{
    const std::string expected = wire::Encode(
        wire::to_server::NewQuestion{" ", "None given", "None given", "None given", "None given", "None given", 0});
    QString message;
    ModalScript script;
    LogInThen(script, [](QWidget* game) { ClickButton(game, IDC_NEWQUESTION); });
    script.When("Submit Question", [](QWidget* form) { ClickButton(form, IDOK); })
        .When("Vantix",
              [&](QWidget* box) {
                  message = MessageText(box);
                  PressOk(box);
              })
        .When("Submit Question", [](QWidget* form) {
            TypeInto(form, IDC_NEW_QUESTION, " ");
            ClickButton(form, IDOK);
        });
    EndOnceReceived(script, expected.size());
    CGameDlg dlg;
    Run(dlg);
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_EQ(message, "Please fill in the question.");
    EXPECT_EQ(ReceivedAfterLogin(), expected) << "one message, with the blank";
}

}  // namespace
