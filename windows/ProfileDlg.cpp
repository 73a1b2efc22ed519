#include "windows/ProfileDlg.h"

#include "platform/CDataExchange.h"
#include "res/Resource.h"

CProfileDlg::CProfileDlg(CWnd* pParent) : CDialog(IDD_PROFILE, pParent) {}

void CProfileDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROFILE_CITY_STATE, m_strCityState);
    DDX_Text(pDX, IDC_PROFILE_COUNTRY, m_strCountry);
    DDX_Text(pDX, IDC_PROFILE_NAME, m_strProfileName);
    DDX_Text(pDX, IDC_AGE, m_nAge);
    DDX_Text(pDX, IDC_PROFILE_EMAIL, m_strEmail);
    DDX_Text(pDX, IDC_PROFILE_INFO, m_strInfo);
    DDX_Text(pDX, IDC_SEX, m_strSex);
    DDX_Text(pDX, IDC_PROFILE_TEAM, m_strTeam);
    DDX_Text(pDX, IDC_AVERAGE_SCORE, m_nAverageScore);
    DDX_Text(pDX, IDC_GAMES_PLAYED, m_nGamesPlayed);
}
