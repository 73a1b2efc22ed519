#pragma once

#include <cstdint>
#include <string>

#include "platform/CDialog.h"

// "Player Profile": what the server holds about a player, in read-only boxes.
class CProfileDlg : public CDialog {
public:
    explicit CProfileDlg(CWnd* pParent = nullptr);

    std::string m_strCityState;
    std::string m_strCountry;
    std::string m_strProfileName;
    std::int32_t m_nAge = 0;
    std::string m_strEmail;
    std::string m_strInfo;
    std::string m_strSex;
    std::string m_strTeam;
    std::int32_t m_nAverageScore = 0;
    std::int32_t m_nGamesPlayed = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
