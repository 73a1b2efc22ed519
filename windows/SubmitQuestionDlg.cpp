#include "windows/SubmitQuestionDlg.h"

#include "platform/Afx.h"
#include "platform/CArchive.h"
#include "platform/CSocketFile.h"
#include "platform/CDataExchange.h"
#include "res/Resource.h"

CSubmitQuestionDlg::CSubmitQuestionDlg(CWnd* pParent) : CDialog(IDD_SUBMIT_QUESTION, pParent) {}

void CSubmitQuestionDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANSWER1, m_strAnswer1);
    DDX_Text(pDX, IDC_ANSWER2, m_strAnswer2);
    DDX_Text(pDX, IDC_ANSWER3, m_strAnswer3);
    DDX_Text(pDX, IDC_ANSWER4, m_strAnswer4);
    DDX_Text(pDX, IDC_ANSWER5, m_strAnswer5);
    DDX_Text(pDX, IDC_NEW_QUESTION, m_strNewQuestion);
    DDX_Text(pDX, IDC_CORRECT_ANSWER, m_nCorrectAnswer);
}

void CSubmitQuestionDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_strNewQuestion.empty()) {
        AfxMessageBox("Please fill in the question.");
        return;
    }
    CArchive writer(m_pFile, CArchive::store);
    for (std::string* answer : {&m_strAnswer1, &m_strAnswer2, &m_strAnswer3, &m_strAnswer4, &m_strAnswer5})
        if (answer->empty())
            *answer = "None given";
    writer << std::string("NEWQUESTION") << m_strNewQuestion << m_strAnswer1 << m_strAnswer2 << m_strAnswer3
           << m_strAnswer4 << m_strAnswer5 << m_nCorrectAnswer;
    CDialog::OnOK();
    writer.Close();
}
