// The game in play as the player and the server see it: the real game window on the
// offscreen platform against a scripted server, with the test's clock and ticks. Asserts
// the bytes the server receives and the pixels of the screen.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QImage>
#include <QRegion>
#include <filesystem>

#include "app/GameDlg.h"
#include "net/GameSocket.h"
#include "platform/Afx.h"
#include "res/Resource.h"
#include "tests/support/GameSession.h"
#include "tests/support/ModalScript.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

const QColor kBlack(0, 0, 0), kBlue(0, 0, 255), kRed(255, 0, 0), kWhite(255, 255, 255);
const char* const kAnswers[] = {"Paris", "Lyon", "Marseille", "Nice", "Toulouse"};

std::string Score(std::int32_t score, std::int32_t answer, std::int32_t previous, double total, double last)
{
    return wire::Encode(wire::to_server::Score{score, answer, previous, total, last});
}

QImage Picture(const char* file) { return QImage(QString(VANTIX_SOURCE_DIR "/data/") + file); }

class GamePlay : public testing::Test {
protected:
    CGameDlg& Dlg() { return session.Window(); }
    int L() const { return session.L(); }

    // Sends a question and waits until the window has taken it.
    void Ask(int number, int correct, const std::string& category = "GEO")
    {
        const std::string text = "Question " + std::to_string(++asked_) + "?";
        const std::string bytes = wire::Encode(wire::to_client::Question{
            text, kAnswers[0], kAnswers[1], kAnswers[2], kAnswers[3], kAnswers[4], correct, number, category});
        ASSERT_TRUE(session.Deliver(bytes, [&] { return Dlg().m_strQuestion == text; }));
    }
    // Waits until the server has received this many bytes after the login.
    std::string SentAtLeast(std::size_t count)
    {
        RunEventsUntil([&] { return session.Sent().size() >= count; });
        return session.Sent();
    }
    void ClickAnswer(int n) { session.Click(100, (n + 7) * L() + L() / 2); }

    QRect AnswerLine(int n) const { return {L(), (n + 7) * L(), 400 - L(), L()}; }
    QRect StatusLine() const { return {L(), 15 * L(), 400 - L(), L()}; }
    QRect HintLine() const { return {L(), 16 * L(), 450 - L(), L()}; }
    QRect ScoreArea() const { return {450, 0, 200, 2 * L()}; }
    QRect TimeValue() const { return {550, 4 * L(), 100, L()}; }
    QRect PointsValue() const { return {550, 5 * L(), 100, L()}; }

    GameSession session;
    int asked_ = 0;
};

TEST_F(GamePlay, AChoiceReportsTheScoreAndTheTimesByteForByte)
{
    ASSERT_TRUE(session.Play([&] {
        session.SetClock(100, 0);
        Ask(2, 1);
        Dlg().m_nScore = 1234;
        Dlg().m_dTotalTime = 12.5;  // earlier questions' answer times
        session.SetClock(107, 250);
        ClickAnswer(3);
        const std::string expected =
            "\x05SCORE\xD2\x04\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\xC0\x33\x40\0\0\0\0\0\0\x1D\x40"s;
        ASSERT_EQ(expected.size(), 34u);
        EXPECT_EQ(SentAtLeast(34), expected);
    }));
}

TEST_F(GamePlay, PressesInTheAnswerBandChooseTheLineUnderThem)
{
    ASSERT_TRUE(session.Play([&] {
        const struct {
            int x, y, chosen;  // 0: nothing chosen
        } rows[] = {
            {100, 8 * L(), 1},     {100, 9 * L() - 1, 1}, {100, 13 * L() - 1, 5},
            {100, 8 * L() - 1, 0}, {100, 13 * L(), 0},    {600, 10 * L(), 3},
        };
        for (const auto& row : rows) {
            Ask(2, 1);
            const std::size_t before = session.Sent().size();
            session.Click(row.x, row.y);
            RunEventsFor(50);
            EXPECT_EQ(Dlg().m_nAnswer, row.chosen) << row.x << "," << row.y;
            EXPECT_EQ(session.Sent().size() > before, row.chosen != 0) << row.x << "," << row.y;
            session.Seconds(30);  // settled: the next row starts with no choice
        }
        const std::size_t before = session.Sent().size();
        ClickAnswer(2);  // no question is open
        RunEventsFor(50);
        EXPECT_EQ(session.Sent().size(), before);
        EXPECT_EQ(Dlg().m_nAnswer, 0);
    }));
}

TEST_F(GamePlay, AChangedChoiceLocksInThePointsLeftThenAndTheSameChoiceSendsNothing)
{
    ASSERT_TRUE(session.Play([&] {
        session.SetClock(100, 0);
        Ask(2, 3);
        session.Seconds(5);  // 25 s left: 1000 points
        session.SetClock(105, 0);
        ClickAnswer(2);
        const std::string first = Score(0, 2, 0, 5.0, 5.0);
        ASSERT_EQ(SentAtLeast(first.size()), first);
        ClickAnswer(2);
        session.Seconds(10);  // 15 s left: 789 points
        session.SetClock(115, 500);
        ClickAnswer(3);
        const std::string second = Score(789, 3, 2, 15.5, 15.5);
        EXPECT_EQ(SentAtLeast(first.size() + second.size()), first + second) << "the same answer again sends nothing";
        session.Seconds(15);
        EXPECT_EQ(Dlg().m_nScore, 789) << "the points locked in by the latest choice";
        EXPECT_TRUE(session.Shows("You got it right!", StatusLine(), kBlack));
        EXPECT_TRUE(session.Shows("Your score: 789", ScoreArea(), kBlack));
    }));
}

// Each question's latest choice counts its own time in the sum: a changed choice replaces
// its question's time, and "QUESTION" starts the next question's time at zero.
TEST_F(GamePlay, EachQuestionsLatestChoiceAddsItsOwnTime)
{
    ASSERT_TRUE(session.Play([&] {
        session.SetClock(100, 0);
        Ask(2, 5);
        session.Seconds(1);
        session.SetClock(104, 250);
        ClickAnswer(1);
        session.SetClock(106, 500);
        ClickAnswer(2);
        session.Seconds(29);  // settled, wrong: nothing won
        session.SetClock(200, 900);
        Ask(3, 5);
        session.Seconds(1);
        session.SetClock(203, 900);
        ClickAnswer(3);
        const std::string expected = Score(0, 1, 0, 4.25, 4.25) + Score(0, 2, 1, 6.5, 6.5) + Score(0, 3, 0, 9.5, 3.0);
        EXPECT_EQ(SentAtLeast(expected.size()), expected);
    }));
}

// Until the first countdown step of a question the points left are those shown before it:
// 0 before any question, the last value of the question before.
TEST_F(GamePlay, AChoiceBeforeTheFirstStepLocksInThePointsShownBeforeIt)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(1, 1);
        ClickAnswer(1);
        session.Seconds(30);
        EXPECT_TRUE(session.Shows("You got it right!", StatusLine(), kBlack));
        EXPECT_TRUE(session.Shows("Your score: 0", ScoreArea(), kBlack));
        EXPECT_TRUE(session.Shows("52", PointsValue(), kRed)) << "the last value stays shown";
        Ask(2, 3);
        ClickAnswer(3);
        session.Seconds(30);
        EXPECT_TRUE(session.Shows("Your score: 52", ScoreArea(), kBlack));
        const std::string expected = Score(0, 1, 0, 0.0, 0.0) + Score(52, 3, 0, 0.0, 0.0);
        EXPECT_EQ(SentAtLeast(expected.size()), expected);
    }));
}

// A peek while a question is open reports the chosen answer as both the answer and the one
// before it, and the points that answer locked in when it is right, not those left now.
TEST_F(GamePlay, APeekDuringAQuestionReportsTheChoiceAndItsLockedInPoints)
{
    ASSERT_TRUE(session.Play([&] {
        session.SetClock(100, 0);
        Ask(2, 2);
        session.Seconds(15);  // 789 points left
        session.SetClock(115, 0);
        ClickAnswer(2);
        session.Seconds(5);  // 526 left now
        ClickButton(session.Widget(), IDC_PEEK);
        session.SetClock(121, 0);
        ClickAnswer(4);  // wrong: no points
        ClickButton(session.Widget(), IDC_PEEK);
        const std::string peek = wire::Encode(wire::to_server::Peek{});
        const std::string expected = Score(789, 2, 0, 15.0, 15.0) + Score(689, 2, 2, 15.0, 15.0) + peek +
                                     Score(-100, 4, 2, 21.0, 21.0) + Score(-200, 4, 4, 21.0, 21.0) + peek;
        EXPECT_EQ(SentAtLeast(expected.size()), expected);
    }));
}

// A countdown step changes the counters with their labels and the hint line and no other
// pixel: not the question, the answers, the status, nor a winner banner standing over them.
TEST_F(GamePlay, ACountdownStepRepaintsOnlyTheCountersAndTheHint)
{
    ASSERT_TRUE(session.Play([&] {
        const QRegion repainted = QRegion(450, 4 * L(), 200, 2 * L()) + HintLine();
        const auto expectOnlyRepaintedChanges = [&](const char* when) {
            const QImage before = session.Screen();
            session.Seconds(1);
            const QImage after = session.Screen();
            int inside = 0, outside = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (before.pixel(x, y) != after.pixel(x, y))
                        ++(repainted.contains(QPoint(x, y)) ? inside : outside);
            EXPECT_GT(inside, 0) << when;
            EXPECT_EQ(outside, 0) << when;
        };
        Ask(2, 1);
        session.Seconds(3);
        ClickAnswer(2);
        ASSERT_TRUE(session.Deliver(wire::Encode(wire::to_client::RecPeek{3, 10}),
                                    [&] { return Dlg().m_strStatus != "Answer now ...."; }));
        expectOnlyRepaintedChanges("a question open");
        ASSERT_TRUE(session.Deliver(wire::Encode(wire::to_client::EndGame{"Ann", 5000}),
                                    [&] { return session.Screen().pixelColor(395, 6 * L() - 3) == kWhite; }));
        expectOnlyRepaintedChanges("the winner banner shown");
        EXPECT_TRUE(session.BannerFramed(Picture("WINNER.BMP")));
    }));
}

// What the ticks between two countdown steps do for the next step stays off screen.
TEST_F(GamePlay, TheTicksBetweenTwoStepsChangeNoPixel)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(2, 1);
        while (Dlg().m_nTimeLeft == wire::kQuestionSeconds)
            session.Tick();  // up to the first step
        for (int tick = 1; tick < 5; ++tick) {
            const QImage before = session.Screen();
            session.Tick();
            EXPECT_EQ(session.Screen(), before) << "tick " << tick << " after the step";
        }
        EXPECT_EQ(Dlg().m_nTimeLeft, wire::kQuestionSeconds - 1);
    }));
}

TEST_F(GamePlay, AReportThatCannotBeSentIsToldOnceAndTheChoiceStands)
{
    int boxes = 0;
    QString text;
    ModalScript boxWatch;
    boxWatch.When("Vantix", [&](QWidget* box) {
        ++boxes;
        text = MessageText(box);
        PressOk(box);
    });
    ASSERT_TRUE(session.Play([&] {
        Ask(2, 1);
        session.Seconds(3);
        shutdown(Dlg().m_pSocket->SocketHandle(), SHUT_WR);  // the connection can send no more
        ClickAnswer(4);
        RunEventsUntil([&] { return boxWatch.Done(); });
        RunEventsFor(200);
        EXPECT_TRUE(session.Shows(kAnswers[3], AnswerLine(4), kBlue));
        EXPECT_EQ(Dlg().m_nAnswer, 4);
    }));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text, "Error sending score : Network error: Broken pipe (32).");
}

TEST_F(GamePlay, TheSettlementTellsTheResult)
{
    ASSERT_TRUE(session.Play([&] {
        const struct {
            int choice;  // 0: none
            const char* status;
            int gained;
        } rows[] = {{2, "You got it right!", 1000}, {3, "Sorry, you were wrong!", 0}, {0, "You didn't answer!", 0}};
        for (const auto& row : rows) {
            Ask(2, 2);
            const int before = Dlg().m_nScore;
            session.Seconds(5);
            if (row.choice)
                ClickAnswer(row.choice);
            session.Seconds(24);
            EXPECT_FALSE(Dlg().GetDlgItem(IDC_TOPTEN)->IsWindowEnabled()) << "closed while a question is open";
            session.Seconds(1);
            EXPECT_TRUE(Dlg().GetDlgItem(IDC_TOPTEN)->IsWindowEnabled());
            EXPECT_TRUE(session.Shows(row.status, StatusLine(), kBlack)) << row.status;
            EXPECT_EQ(Dlg().m_nScore - before, row.gained) << row.status;
            EXPECT_TRUE(session.Shows(kAnswers[1], AnswerLine(2), kBlack)) << "the correct answer alone";
            for (const int other : {1, 3, 4, 5})
                EXPECT_TRUE(session.Lacks(AnswerLine(other), kBlack) && session.Lacks(AnswerLine(other), kBlue));
            session.Seconds(3);
            EXPECT_EQ(Dlg().m_nTimeLeft, 0) << "the countdown stays at 0";
        }
    }));
}

TEST_F(GamePlay, AQuestionArrivingMidQuestionCarriesTheChoice)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(2, 1);
        session.Seconds(5);
        ClickAnswer(4);
        session.Seconds(5);
        Ask(3, 4);
        EXPECT_TRUE(session.Shows("Answer now ....", StatusLine(), kBlack)) << "no settlement of the first";
        EXPECT_TRUE(session.Shows(kAnswers[3], AnswerLine(4), kBlue)) << "the earlier choice stays";
        session.Seconds(30);
        EXPECT_TRUE(session.Shows("You got it right!", StatusLine(), kBlack));
        EXPECT_EQ(Dlg().m_nScore, 1000);
    }));
}

TEST_F(GamePlay, QuestionOneStartsAGameAndTheNumberIsShownAsSent)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(1, 1);
        session.Seconds(2);
        ClickAnswer(1);
        session.Seconds(28);
        Dlg().SendMessage({MessageKind::Command, IDC_PEEK});
        Ask(2, 1);
        EXPECT_TRUE(session.Shows("Your score: 900", ScoreArea(), kBlack)) << "question 2 keeps score and peeks";
        Ask(1, 1);
        EXPECT_TRUE(session.Shows("Your score: 0", ScoreArea(), kBlack)) << "question 1 starts afresh";
        Dlg().SendMessage({MessageKind::Command, IDC_PEEK});
        Dlg().SendMessage({MessageKind::Command, IDC_PEEK});
        Ask(16, 1);
        EXPECT_TRUE(session.Shows("Question 16 of 15", {L(), 0, 400 - L(), 2 * L()}, kBlack));
        EXPECT_TRUE(session.Shows("Your score: -200", ScoreArea(), kBlack));
    }));
}

TEST_F(GamePlay, EachLineShowsItsCurrentColourOnly)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(2, 5);
        session.Seconds(1);
        ClickAnswer(2);
        ClickAnswer(3);  // the line that was blue turns black again, and another blue
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(session.Shows(kAnswers[n - 1], AnswerLine(n), n == 3 ? kBlue : kBlack)) << n;
        session.Seconds(24);  // 5 s left
        EXPECT_TRUE(session.Shows("5", TimeValue(), kBlack));
        EXPECT_FALSE(session.Lacks(HintLine(), kBlack)) << "the hint shows";
        session.Seconds(1);  // 4 s left
        EXPECT_TRUE(session.Shows("4", TimeValue(), kRed));
        EXPECT_TRUE(session.Shows("210", PointsValue(), kRed));
        EXPECT_TRUE(session.Lacks(HintLine(), kBlack)) << "the hint line is empty";
        EXPECT_TRUE(session.Shows("Time Left:", {450, 4 * L(), 100, L()}, kBlack)) << "drawn again, no bolder";
    }));
}

TEST_F(GamePlay, EachCategoryShowsItsPicture)
{
    ASSERT_TRUE(session.Play([&] {
        const struct {
            const char* category;
            const char* picture;
        } rows[] = {{"MOV", "MOVIES.BMP"},   {"GEO", "GEOGRAPH.BMP"}, {"HIS", "HISTORY.BMP"}, {"SPO", "SPORTS.BMP"},
                    {"BUS", "BUSINESS.BMP"}, {"bus", "BACK.BMP"},     {"BUSI", "BACK.BMP"},   {"", "BACK.BMP"}};
        for (const auto& row : rows) {
            Ask(2, 1, row.category);
            const QImage picture = Picture(row.picture);
            const QImage screen = session.Screen();
            for (const QPoint at : {QPoint(605, 380), QPoint(420, 300), QPoint(5, 230)})
                EXPECT_EQ(screen.pixelColor(at),
                          picture.pixelColor(at.x() % picture.width(), at.y() % picture.height()))
                    << row.category << " at " << at.x() << "," << at.y();
        }
    }));
}

TEST(GamePlayWithoutAPicture, AMissingPictureShowsThePlainBackground)
{
    GameSession session({"SPORTS.BMP"});
    ASSERT_TRUE(session.Play([&] {
        for (const char* category : {"SPO", "GEO", "SPO"}) {
            const std::string bytes =
                wire::Encode(wire::to_client::Question{category, "a", "b", "c", "d", "e", 1, 2, category});
            ASSERT_TRUE(session.Deliver(bytes, [&] { return session.Window().m_strQuestion == category; }));
            const QColor shown = session.Screen().pixelColor(605, 380);
            if (std::string(category) == "SPO")
                EXPECT_EQ(shown, QColor(GetSysColor(COLOR_3DFACE) & 0xFF, (GetSysColor(COLOR_3DFACE) >> 8) & 0xFF,
                                        (GetSysColor(COLOR_3DFACE) >> 16) & 0xFF));
            else
                EXPECT_EQ(shown, Picture("GEOGRAPH.BMP").pixelColor(605 % 256, 380 % 192));
        }
    }));
}

TEST_F(GamePlay, TheWinnerBannerStandsOverTheWinnerPicture)
{
    ASSERT_TRUE(session.Play([&] {
        Ask(15, 1);
        const std::string status = Dlg().m_strStatus;
        ASSERT_TRUE(session.Deliver(wire::Encode(wire::to_client::EndGame{"Ann", 5000}),
                                    [&] { return session.Screen().pixelColor(395, 6 * L() - 3) == kWhite; }));
        const QImage winner = Picture("WINNER.BMP");
        EXPECT_TRUE(session.BannerFramed(winner)) << "the whole border, also beside the text";
        EXPECT_TRUE(session.Shows("The game winner was Ann with a score of 5000.  Congratulations Ann !",
                                  {L() + 1, 2 * L() + 1, 399 - L() - 1, 4 * L() - 2}, kBlack));
        EXPECT_TRUE(session.Fills({L() + 1, 5 * L(), 398 - L(), L() - 1}, kWhite)) << "below the text";
        EXPECT_TRUE(session.ShowsPicture({400, 0, 210, 391}, winner));
        EXPECT_EQ(Dlg().m_strStatus, status) << "nothing else changes";
    }));
}

TEST_F(GamePlay, APeekReportsTheScoreThenAsksAndItsResultIsShown)
{
    ASSERT_TRUE(session.Play([&] {
        ClickButton(session.Widget(), IDC_PEEK);
        const std::string expected = Score(-100, 0, 0, 0.0, 0.0) + wire::Encode(wire::to_server::Peek{});
        EXPECT_EQ(SentAtLeast(expected.size()), expected);
        ASSERT_TRUE(session.Deliver(wire::Encode(wire::to_client::RecPeek{3, 10}),
                                    [&] { return Dlg().m_strStatus != "Please wait for the next question..."; }));
        EXPECT_TRUE(session.Shows("3 out of 10 chose your answer.", StatusLine(), kBlack));
    }));
}

}  // namespace
