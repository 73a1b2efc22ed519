#pragma once

#include "platform/CWnd.h"

// An edit box of a dialog, reached through GetDlgItem.
class CEdit : public CWnd {
public:
    // Scrolls a multi-line box down by nLines lines (up when negative), as far as its text goes.
    void LineScroll(int nLines);
};
