// The game window's side of the side windows: the score tables, the messaging window, the
// profile view, registration and question submission.
#include "app/GameDlg.h"
#include "net/GameSocket.h"
#include "net/ReadMessage.h"
#include "platform/CArchive.h"
#include "platform/CSocketFile.h"
#include "res/Resource.h"
#include "windows/HallOfFameDlg.h"
#include "windows/MessageDlg.h"
#include "windows/PlayerInfoDlg.h"
#include "windows/SubmitQuestionDlg.h"
#include "windows/TopScoresDlg.h"

namespace {

// Sends a message that is its command word alone.
void SendWord(CGameSocket& socket, const char* word)
{
    CArchive writer(socket.m_pFile, CArchive::store);
    writer << std::string(word);
    writer.Close();
}

}  // namespace

void CGameDlg::OnTopTen() { SendWord(*m_pSocket, "TOPTEN"); }

void CGameDlg::OnMessage() { SendWord(*m_pSocket, "MESSAGE"); }

void CGameDlg::OnHallOfFame() { SendWord(*m_pSocket, "HALL"); }

void CGameDlg::OnNewQuestion()
{
    CSubmitQuestionDlg form(GetParent());
    form.m_pFile = m_pSocket->m_pFile;
    form.DoModal();
}

void CGameDlg::OnTopScores(CArchive& reader)
{
    CTopScoresDlg table(&reader);
    table.DoModal();
}

void CGameDlg::OnHallOfFameScores(CArchive& reader)
{
    CHallOfFameDlg table(&reader);
    table.DoModal();
}

void CGameDlg::OnReceiveMessage(CArchive& reader, CArchive& reply)
{
    std::string text;
    reader >> text;
    m_strMessageLog += text + "\r\n";
    if (m_pMessageDlg)
        m_pMessageDlg->RefreshLog();
    else
        reply << std::string("MESSAGE");  // asks for the player list, which opens the window
}

void CGameDlg::OnReceiveProfile(CArchive& reader)
{
    if (m_pMessageDlg)
        m_pMessageDlg->ShowProfile(reader);
    else
        ReadMessage<wire::to_client::RecProfile>(reader);  // no list to take the name from: passed over
}

void CGameDlg::OnPlayerList(CArchive& reader)
{
    m_pMessageDlg = new CMessageDlg(&reader, *this);
    m_pMessageDlg->m_pFile = m_pSocket->m_pFile;
    m_pMessageDlg->Create(IDD_MESSAGE, this);
    m_pMessageDlg->ShowWindow(SW_SHOW);
}

void CGameDlg::OnGetPlayer()
{
    CPlayerInfoDlg form(this);
    form.m_strLoginName = m_strName;
    form.m_strLoginPassword = m_strPassword;
    form.m_pFile = m_pSocket->m_pFile;
    form.DoModal();
}

std::string& CGameDlg::MessageLog() { return m_strMessageLog; }

CMessageDlg* CGameDlg::MessageWindow() const { return m_pMessageDlg; }

void CGameDlg::ForgetMessageWindow() { m_pMessageDlg = nullptr; }
