#include "windows/TopScoresDlg.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/CArchive.h"
#include "platform/CListCtrl.h"
#include "res/Resource.h"

namespace {

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f", seconds);
    return text;
}

}  // namespace

CTopScoresDlg::CTopScoresDlg(CArchive* pArchive, CWnd* pParent) : CDialog(IDD_TOP_SCORES, pParent), m_pArchive(pArchive)
{
}

BOOL CTopScoresDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pList = static_cast<CListCtrl*>(GetDlgItem(IDC_SCORE_LIST));
    m_pList->InsertColumn(0, "Player", LVCFMT_LEFT, 80);
    m_pList->InsertColumn(1, "Score", LVCFMT_LEFT, 80);
    m_pList->InsertColumn(2, "Last Answer", LVCFMT_LEFT, 80);
    m_pList->InsertColumn(3, "Total Time", LVCFMT_LEFT, 80);
    m_pList->InsertColumn(4, "Last Answer Time", LVCFMT_LEFT, 120);

    std::string name;
    *m_pArchive >> name;
    for (int row = 0; name != "NOMORE"; ++row) {
        std::int32_t score, lastAnswer;
        double totalTime, lastAnswerTime;
        *m_pArchive >> score >> lastAnswer >> totalTime >> lastAnswerTime;
        m_pList->InsertItem(row, name);
        m_pList->SetItemText(row, 1, std::to_string(score));
        m_pList->SetItemText(row, 2, std::to_string(lastAnswer));
        m_pList->SetItemText(row, 3, Seconds(totalTime));
        m_pList->SetItemText(row, 4, Seconds(lastAnswerTime));
        *m_pArchive >> name;
    }
    return TRUE;
}
