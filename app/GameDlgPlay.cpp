// The game window's play: questions, the countdown and its settlement, answer choices and
// their score reports, peeks and their results, the winner.
#include <array>

#include "app/GameDlg.h"
#include "game/Hint.h"
#include "game/Random.h"
#include "game/Scoring.h"
#include "net/GameSocket.h"
#include "platform/Afx.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CSocketFile.h"
#include "res/Resource.h"

namespace {

// What the reporting of a choice's score may say of a failed send, after its fixed words.
constexpr std::size_t kMaxErrorDescription = 99;

}  // namespace

void CGameDlg::OnQuestion(CArchive& reader)
{
    // The fields are read one at a time between the changes, so that a message cut short
    // leaves the changes made before the field that failed.
    GetDlgItem(IDC_TOPTEN)->EnableWindow(FALSE);
    m_tbQuestionStart = AfxGetWallClock();
    m_dLastAnswerTime = 0.0;
    m_nTimeLeft = wire::kQuestionSeconds;
    reader >> m_strQuestion;
    m_strStatus = "Answer now ....";
    for (std::string& answer : m_strAnswers)
        reader >> answer;
    reader >> m_nCorrect;
    reader >> m_nQuestionNo;
    std::string category;
    reader >> category;
    const std::array<Picture*, wire::kCategoryCodes.size()> pictures = {&m_picMovies, &m_picGeography, &m_picHistory,
                                                                        &m_picSports, &m_picBusiness};
    m_picCurrent = m_picBack;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (category == wire::kCategoryCodes[i])
            m_picCurrent = *pictures[i];
    MakeHint();
    if (m_nQuestionNo == 1) {
        m_nScore = 0;
        m_nPeekCost = 0;
    }
    PaintQuestion();
    PaintAnswers();
    PaintStatus();
    PrepareNextStep();  // the first step may come with the next tick
}

void CGameDlg::MakeHint()
{
    const int named = game::rand();
    const int phrasing = game::rand();
    const game::HintChoice choice = game::ChooseHint(named, phrasing);
    m_strHint = game::HintSentence(m_strAnswers[choice.named - 1], choice.named == m_nCorrect, choice.phrasing);
}

void CGameDlg::OnTimer(UINT nIDEvent)
{
    ++m_nTicks;
    if (m_nTicks % game::kTicksPerSecond == 0 && m_nTimeLeft != 0) {
        const int secondsLeft = --m_nTimeLeft;
        if (secondsLeft == 0)
            Settle();
        else
            m_nPointsLeft = wire::PointsLeft(secondsLeft);
        PaintCounters();
    } else {
        // A step brings a new hint, and a text drawn the first time costs more than the rest
        // of the step: the ticks between two steps draw it ahead.
        PrepareNextStep();
    }
    CDialog::OnTimer(nIDEvent);
}

void CGameDlg::Settle()
{
    GetDlgItem(IDC_TOPTEN)->EnableWindow(TRUE);
    const game::Outcome outcome = game::Settle(m_nAnswer, m_nCorrect);
    m_strStatus = game::OutcomeText(outcome);
    if (outcome == game::Outcome::Right)
        m_nScore += m_nAnswerPoints;
    m_nAnswer = 0;
    m_nAnswerPoints = 0;
    PaintQuestion();
    PaintAnswers();
    PaintStatus();
}

void CGameDlg::OnEndGame(CArchive& reader)
{
    std::string winner;
    std::int32_t score = 0;
    reader >> winner >> score;
    ShowWinner(winner, score);
}

void CGameDlg::OnPeekResult(CArchive& reader)
{
    std::int32_t sameAnswer = 0, players = 0;
    reader >> sameAnswer >> players;
    m_strStatus = std::to_string(sameAnswer) + " out of " + std::to_string(players) + " chose your answer.";
    PaintStatus();
}

void CGameDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    const int line = m_nLineHeight;
    if (m_nTimeLeft != 0 && point.y >= 8 * line && point.y < 13 * line)
        ChooseAnswer((point.y - 7 * line) / line);
    CDialog::OnLButtonDown(nFlags, point);
}

void CGameDlg::ChooseAnswer(int nAnswer)
{
    if (nAnswer == m_nAnswer) {
        PaintAnswers();
        return;
    }
    m_tbAnswerTime = AfxGetWallClock();
    const double seconds = game::SecondsBetween(m_tbQuestionStart.time, m_tbQuestionStart.millitm, m_tbAnswerTime.time,
                                                m_tbAnswerTime.millitm);
    const game::AnswerTimes times = game::ChooseAt({m_dTotalTime, m_dLastAnswerTime}, seconds);
    m_dTotalTime = times.total;
    m_dLastAnswerTime = times.last;
    try {
        CArchive writer(m_pSocket->m_pFile, CArchive::store);
        writer << std::string("SCORE")
               << game::ReportedScore(m_nScore, m_nPeekCost, m_nPointsLeft, nAnswer == m_nCorrect) << nAnswer
               << m_nAnswer << m_dTotalTime << m_dLastAnswerTime;
        writer.Close();
    } catch (const CException& error) {
        AfxMessageBox("Error sending score : " + error.GetErrorMessage().substr(0, kMaxErrorDescription));
    }
    m_nAnswer = nAnswer;
    m_nAnswerPoints = m_nPointsLeft;
    PaintAnswers();
}

void CGameDlg::OnPeek()
{
    // A failed send is not caught here: without its "SCORE", the "PEEK" does not go.
    m_nPeekCost = static_cast<std::int32_t>(std::int64_t{m_nPeekCost} + wire::kPeekCost);  // wraps as the field does
    CArchive score(m_pSocket->m_pFile, CArchive::store);
    score << std::string("SCORE")
          << game::ReportedScore(m_nScore, m_nPeekCost, m_nAnswerPoints, m_nAnswer == m_nCorrect) << m_nAnswer
          << m_nAnswer << m_dTotalTime << m_dLastAnswerTime;
    score.Close();
    CArchive peek(m_pSocket->m_pFile, CArchive::store);
    peek << std::string("PEEK");
    peek.Close();
}
