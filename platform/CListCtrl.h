#pragma once

#include <string>

#include "platform/CWnd.h"

// A report-style list view of a dialog, reached through GetDlgItem: headed columns over rows
// of cells.
class CListCtrl : public CWnd {
public:
    // Adds a column with this heading at index nCol, nWidth pixels wide (left-aligned is the
    // only format); returns its index.
    int InsertColumn(int nCol, const std::string& heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    // Inserts a row at index nItem whose first cell holds the text; returns its index.
    int InsertItem(int nItem, const std::string& text);
    BOOL SetItemText(int nItem, int nSubItem, const std::string& text);
};
