#pragma once

#include "platform/CClientDC.h"

// The drawing context of a paint request: the window's client area.
class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* pWnd) : CClientDC(pWnd) {}
};
