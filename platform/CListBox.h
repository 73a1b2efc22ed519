#pragma once

#include <string>

#include "platform/CWnd.h"

// A list box of a dialog, reached through GetDlgItem.
class CListBox : public CWnd {
public:
    // Adds an entry, in its alphabetical place when the list sorts; returns its index.
    int AddString(const std::string& text);
    // The width of every column of a multi-column list, in pixels.
    void SetColumnWidth(int cxWidth);
    // The index of the selected entry; LB_ERR when none is selected.
    int GetCurSel() const;
    void GetText(int nIndex, std::string& text) const;
};
