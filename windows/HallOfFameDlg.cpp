#include "windows/HallOfFameDlg.h"

#include <cstdint>
#include <string>

#include "platform/CArchive.h"
#include "platform/CListCtrl.h"
#include "res/Resource.h"

CHallOfFameDlg::CHallOfFameDlg(CArchive* pArchive, CWnd* pParent)
    : CDialog(IDD_HALL_OF_FAME, pParent), m_pArchive(pArchive)
{
}

BOOL CHallOfFameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const int listId : {IDC_SCORE_LIST, IDC_SCORE_LIST_30_DAYS}) {
        m_pList = static_cast<CListCtrl*>(GetDlgItem(listId));
        m_pList->InsertColumn(0, "Player", LVCFMT_LEFT, 80);
        m_pList->InsertColumn(1, "Score", LVCFMT_LEFT, 80);
        m_pList->InsertColumn(2, "Score Date", LVCFMT_LEFT, 120);

        std::string name;
        *m_pArchive >> name;
        for (int row = 0; name != "NOMORE"; ++row) {
            std::int32_t score;
            std::string date;
            *m_pArchive >> score >> date;
            m_pList->InsertItem(row, name);
            m_pList->SetItemText(row, 1, std::to_string(score));
            m_pList->SetItemText(row, 2, date);
            *m_pArchive >> name;
        }
    }
    return TRUE;
}
