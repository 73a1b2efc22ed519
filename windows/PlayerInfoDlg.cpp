#include "windows/PlayerInfoDlg.h"

#include "platform/Afx.h"
#include "platform/CArchive.h"
#include "platform/CSocketFile.h"
#include "platform/CDataExchange.h"
#include "res/Resource.h"

CPlayerInfoDlg::CPlayerInfoDlg(CWnd* pParent) : CDialog(IDD_PLAYER_INFO, pParent) {}

void CPlayerInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LOGIN_NAME, m_strLoginName);
    DDX_Text(pDX, IDC_PASSWORD, m_strLoginPassword);
    DDX_Text(pDX, IDC_CITY_STATE, m_strCityState);
    DDX_Text(pDX, IDC_CLEAN_NAME, m_strCleanName);
    DDX_Text(pDX, IDC_COUNTRY, m_strCountry);
    DDX_Text(pDX, IDC_COMMENTS, m_strComments);
    DDX_Text(pDX, IDC_AGE, m_nAge);
    DDX_CBString(pDX, IDC_SEX, m_strSex);
    DDX_Text(pDX, IDC_EMAIL, m_strEmail);
    DDX_Text(pDX, IDC_TEAM, m_strTeam);
}

void CPlayerInfoDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_strLoginName.empty() || m_strLoginPassword.empty() || m_strCityState.empty() || m_strCountry.empty() ||
        m_strSex.empty() || m_strCleanName.empty()) {
        AfxMessageBox("Please fill in all the fields");
        return;
    }
    CArchive writer(m_pFile, CArchive::store);
    for (std::string* optional : {&m_strComments, &m_strEmail, &m_strTeam})
        if (optional->empty())
            *optional = "None.";
    writer << std::string("NEWPLAYER") << m_strLoginName << m_strLoginPassword << m_strCleanName << m_strCityState
           << m_strCountry << m_strEmail << m_strTeam << m_strComments << m_strSex << m_nAge;
    CDialog::OnOK();
    writer.Close();
}
