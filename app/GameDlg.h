#pragma once

#include <cstdint>
#include <string>

#include "net/ServerMessageHandler.h"
#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "platform/WallClock.h"
#include "screen/Picture.h"
#include "windows/MessagingHost.h"
#include "wire/Protocol.h"

class CDC;
class CGameSocket;
class CMessageDlg;

// The game window: the one long-lived window of the program, and the shared context of the
// game: connection, game state, font and pictures. Its members are defined in four files of
// this folder: its start and end (GameDlg.cpp), the play (GameDlgPlay.cpp), the screen
// (GameDlgScreen.cpp) and its side of the side windows (GameDlgSideWindows.cpp).
class CGameDlg : public CDialog, public ServerMessageHandler, public MessagingHost {
public:
    explicit CGameDlg(CWnd* pParent = nullptr);
    // The connection and the pictures serve the whole run; they go with the window object,
    // which the program destroys as it ends.
    ~CGameDlg() override;

    static constexpr const char* kFallbackAddress = "2.2.2.2";

    // The server's messages (GameDlgPlay.cpp, GameDlgSideWindows.cpp).
    void OnQuestion(CArchive& reader) override;
    void OnTopScores(CArchive& reader) override;
    void OnEndGame(CArchive& reader) override;
    void OnHallOfFameScores(CArchive& reader) override;
    void OnReceiveMessage(CArchive& reader, CArchive& reply) override;
    void OnPeekResult(CArchive& reader) override;
    void OnReceiveProfile(CArchive& reader) override;
    void OnPlayerList(CArchive& reader) override;
    void OnGetPlayer() override;
    void EndDialog(int nResult) override { CDialog::EndDialog(nResult); }

    // The messaging window's view of this window (GameDlgSideWindows.cpp).
    std::string& MessageLog() override;
    CMessageDlg* MessageWindow() const override;
    void ForgetMessageWindow() override;

    CGameSocket* m_pSocket = nullptr;
    CMessageDlg* m_pMessageDlg = nullptr;
    std::string m_strName;
    std::string m_strPassword;
    std::int32_t m_nTimeLeft = 0;
    std::int32_t m_nPointsLeft = 0;
    std::int32_t m_nAnswer = 0;
    std::int32_t m_nAnswerPoints = 0;
    std::int32_t m_nCorrect = 0;
    std::int32_t m_nScore = 0;
    std::int32_t m_nQuestionNo = 0;
    std::int32_t m_nPeekCost = 0;
    CFont m_fontArial;
    std::int32_t m_nLineHeight = 0;
    std::int32_t m_nTicks = 0;
    std::string m_strQuestion;
    std::string m_strAnswers[wire::kAnswerCount];
    COLORREF m_colorAnswers[wire::kAnswerCount] = {};
    std::string m_strStatus;
    std::string m_strMessageLog;
    std::string m_strHint;
    WallClockTime m_tbQuestionStart;
    WallClockTime m_tbAnswerTime;
    double m_dTotalTime = 0.0;
    double m_dLastAnswerTime = 0.0;
    Picture m_picCurrent;
    Picture m_picBack;
    Picture m_picMovies;
    Picture m_picGeography;
    Picture m_picHistory;
    Picture m_picSports;
    Picture m_picBusiness;
    Picture m_picWinner;
    HICON m_hIcon;

    // The game screen (GameDlgScreen.cpp).
    void TileBackground(CDC& dc, const Picture& picture);
    void PaintQuestion();
    void PaintAnswers();
    void PaintStatus();
    void PaintCounters();
    // Draws ahead, off screen, the texts the next countdown step shows, so that the step
    // itself only copies them.
    void PrepareNextStep();
    void ShowWinner(const std::string& name, std::int32_t score);

    // The play (GameDlgPlay.cpp).
    void MakeHint();
    void ChooseAnswer(int nAnswer);

protected:
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnPaint();
    void OnTimer(UINT nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnPeek();
    void Settle();

    // The buttons of the side windows (GameDlgSideWindows.cpp).
    void OnTopTen();
    void OnMessage();
    void OnHallOfFame();
    void OnNewQuestion();

    DECLARE_MESSAGE_MAP()
};
