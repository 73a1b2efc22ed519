#pragma once

#include "platform/AfxTypes.h"

// A region of a window's client area for clipping; rectangles are all the program needs.
class CRgn {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const CRect* pRect);
    BOOL DeleteObject();

    const CRect& Rect() const { return m_rect; }

private:
    CRect m_rect;
};
