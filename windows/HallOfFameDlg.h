#pragma once

#include "platform/CDialog.h"

class CArchive;
class CListCtrl;

// "Hall of Fame": the two lists of a received "HALL", today's best scores and those of the
// last 30 days, read from its reader while the table opens.
class CHallOfFameDlg : public CDialog {
public:
    CHallOfFameDlg(CArchive* pArchive, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    CArchive* m_pArchive;  // the reader of the message, used only while the table opens
    CListCtrl* m_pList = nullptr;
};
