#pragma once

#include "platform/CDialog.h"

class CArchive;
class CListCtrl;

// "Top Scores": the rows of a received "TOPTEN", read from its reader while the table opens.
class CTopScoresDlg : public CDialog {
public:
    CTopScoresDlg(CArchive* pArchive, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    CArchive* m_pArchive;  // the reader of the message, used only while the table opens
    CListCtrl* m_pList = nullptr;
};
