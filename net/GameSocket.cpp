#include "net/GameSocket.h"

#include <string>

#include "net/ServerMessageHandler.h"
#include "platform/Afx.h"
#include "platform/CArchive.h"
#include "platform/CSocketFile.h"

CGameSocket::~CGameSocket() { delete m_pFile; }

void CGameSocket::OnReceive(int)
{
    // A reply written before an error still leaves as the error passes (the writer's
    // destructor sends it), and the reader gives back the bytes behind its message.
    CArchive reader(m_pFile, CArchive::load);
    CArchive reply(m_pFile, CArchive::store);
    ServerMessageHandler& window = *m_pGameDlg;
    std::string word;
    reader >> word;
    // The words in the order they are compared.
    if (word == "QUESTION")
        window.OnQuestion(reader);
    else if (word == "TOPTEN")
        window.OnTopScores(reader);
    else if (word == "ENDGAME")
        window.OnEndGame(reader);
    else if (word == "HALL")
        window.OnHallOfFameScores(reader);
    else if (word == "RECMESS")
        window.OnReceiveMessage(reader, reply);
    else if (word == "RECPEEK")
        window.OnPeekResult(reader);
    else if (word == "RECPROFILE")
        window.OnReceiveProfile(reader);
    else if (word == "BADVERSION")
        OnBadVersion();
    else if (word == "PLAYMESS")
        window.OnPlayerList(reader);
    else if (word == "GETPLAYER")
        window.OnGetPlayer();
    else {
        // Without its layout the message cannot be framed: drop everything received so far.
        reader.Abort();
        m_pFile->DiscardUnread();
    }
}

void CGameSocket::OnBadVersion()
{
    AfxMessageBox("Please download the newest client software.");
    m_pGameDlg->EndDialog(IDOK);
}
