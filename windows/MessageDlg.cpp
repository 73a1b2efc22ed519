#include "windows/MessageDlg.h"

#include <string>

#include "platform/Afx.h"
#include "platform/CArchive.h"
#include "platform/CSocketFile.h"
#include "platform/CEdit.h"
#include "platform/CListBox.h"
#include "res/Resource.h"
#include "windows/MessagingHost.h"
#include "windows/ProfileDlg.h"

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
ON_BN_CLICKED(IDC_SEND, OnSend)
ON_BN_CLICKED(IDC_PLAYER, OnPlayer)
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg(CArchive* pArchive, MessagingHost& host, CWnd* pParent)
    : CDialog(IDD_MESSAGE, pParent), m_pArchive(pArchive), m_pHost(&host)
{
}

BOOL CMessageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pPlayerList = static_cast<CListBox*>(GetDlgItem(IDC_PLAYER_LIST));
    m_pPlayerList->SetColumnWidth(120);
    std::string name;
    *m_pArchive >> name;
    while (name != "NOMORE") {
        m_pPlayerList->AddString(name);
        *m_pArchive >> name;
    }
    RefreshLog();
    return TRUE;
}

void CMessageDlg::RefreshLog()
{
    auto* log = static_cast<CEdit*>(GetDlgItem(IDC_MESSAGE_LOG));
    log->SetWindowText(m_pHost->MessageLog());
    log->LineScroll(9999);
}

bool CMessageDlg::SelectedPlayer(std::string& name)
{
    const int selected = m_pPlayerList->GetCurSel();
    if (selected == LB_ERR) {
        AfxMessageBox("Please choose a player");
        return false;
    }
    m_pPlayerList->GetText(selected, name);
    return true;
}

void CMessageDlg::OnSend()
{
    std::string recipient;
    if (!SelectedPlayer(recipient))
        return;
    CArchive writer(m_pFile, CArchive::store);
    CWnd* input = GetDlgItem(IDC_MESSAGE_INPUT);
    const std::string text = input->GetWindowText();
    writer << std::string("SENDMESS") << recipient << text;
    m_pHost->MessageLog() += text + "\r\n";
    RefreshLog();
    input->SetWindowText("");
    input->SetFocus();
    writer.Close();
}

void CMessageDlg::OnPlayer()
{
    std::string name;
    if (!SelectedPlayer(name))
        return;
    CArchive writer(m_pFile, CArchive::store);
    writer << std::string("SENDPROFILE") << name;
    writer.Close();
}

void CMessageDlg::ShowProfile(CArchive& reader)
{
    CProfileDlg profile;
    reader >> profile.m_strCountry >> profile.m_strCityState >> profile.m_strEmail >> profile.m_strTeam >>
        profile.m_strInfo >> profile.m_strSex >> profile.m_nAge >> profile.m_nAverageScore >> profile.m_nGamesPlayed;
    const int selected = m_pPlayerList->GetCurSel();
    if (selected != LB_ERR)
        m_pPlayerList->GetText(selected, profile.m_strProfileName);
    // This window stays usable while the form is open and may be closed, and so deleted,
    // meanwhile: nothing of it is touched after the form's run.
    profile.DoModal();
}

void CMessageDlg::OnOK()
{
    m_pHost->ForgetMessageWindow();
    DestroyWindow();
}

void CMessageDlg::OnCancel() { OnOK(); }

void CMessageDlg::PostNcDestroy()
{
    // Gone with the game window: that one no longer records it.
    if (m_pHost->MessageWindow() == this)
        m_pHost->ForgetMessageWindow();
    delete this;
}
