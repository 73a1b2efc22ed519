#pragma once

#include <cstdint>
#include <string>

#include "platform/CDialog.h"

class CSocketFile;

// "Submit Question": a question, five answers and the number of the correct one, for the
// server's review. "OK" sends them as "NEWQUESTION".
class CSubmitQuestionDlg : public CDialog {
public:
    explicit CSubmitQuestionDlg(CWnd* pParent = nullptr);

    std::string m_strAnswer1;
    std::string m_strAnswer2;
    std::string m_strAnswer3;
    std::string m_strAnswer4;
    std::string m_strAnswer5;
    std::string m_strNewQuestion;
    std::int32_t m_nCorrectAnswer = 0;

    CSocketFile* m_pFile = nullptr;  // the connection; set by the opener before DoModal

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
