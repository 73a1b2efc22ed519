#pragma once

#include <cstdint>
#include <string>

#include "platform/CDialog.h"

class CSocketFile;

// "Player Information": the registration form the server asks for with "GETPLAYER". "OK"
// sends the filled form as "NEWPLAYER"; Escape or the close box send nothing.
class CPlayerInfoDlg : public CDialog {
public:
    explicit CPlayerInfoDlg(CWnd* pParent = nullptr);

    std::string m_strLoginName;
    std::string m_strLoginPassword;
    std::string m_strCityState;
    std::string m_strCleanName;
    std::string m_strCountry;
    std::string m_strComments;
    std::int32_t m_nAge = 0;
    std::string m_strSex;
    std::string m_strEmail;
    std::string m_strTeam;

    CSocketFile* m_pFile = nullptr;  // the connection; set by the opener before DoModal

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
