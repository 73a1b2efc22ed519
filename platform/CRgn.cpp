/*
 * Keeps a region as one rectangle; creating replaces it and deleting empties it.
 */
#include "platform/CRgn.h"

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    m_rect = {x1, y1, x2, y2};
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const CRect* pRect)
{
    return CreateRectRgn(pRect->left, pRect->top, pRect->right, pRect->bottom);
}

BOOL CRgn::DeleteObject()
{
    m_rect = {};
    return TRUE;
}
