#include "platform/CDC.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "platform/CFont.h"
#include "platform/CRgn.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"

namespace {

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

}  // namespace

CDC::CDC() = default;

CDC::~CDC() = default;

void CDC::AttachPainter(QPainter* painter)
{
    m_pPainter = painter;
    ApplyTextSettings();
}

CFont* CDC::SelectObject(CFont* pFont)
{
    CFont* previous = m_pFont;
    m_pFont = pFont;
    ApplyTextSettings();
    return previous;
}

HBITMAP CDC::SelectObject(HBITMAP hBitmap)
{
    HBITMAP previous = m_hBitmap;
    m_hBitmap = hBitmap;
    return previous;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* pMetrics) const
{
    const QFont font = m_pFont && m_pFont->m_hObject ? m_pFont->m_hObject->font : QApplication::font();
    const QFontMetrics metrics(font);
    *pMetrics = {metrics.ascent() + metrics.descent(), metrics.ascent(), metrics.descent(), metrics.averageCharWidth()};
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    const COLORREF previous = m_textColor;
    m_textColor = color;
    ApplyTextSettings();
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF previous = m_bkColor;
    m_bkColor = color;
    ApplyTextSettings();
    return previous;
}

int CDC::SetBkMode(int nBkMode)
{
    const int previous = m_nBkMode;
    m_nBkMode = nBkMode;
    ApplyTextSettings();
    return previous;
}

void CDC::ApplyTextSettings()
{
    if (!m_pPainter)
        return;
    m_pPainter->setFont(m_pFont && m_pFont->m_hObject ? m_pFont->m_hObject->font : QApplication::font());
    m_pPainter->setPen(ToQColor(m_textColor));
    m_pPainter->setBackground(ToQColor(m_bkColor));
    m_pPainter->setBackgroundMode(m_nBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
}

int CDC::DrawText(const std::string& text, CRect* pRect, UINT nFormat)
{
    if (!m_pPainter || !pRect)
        return 0;
    const QRect rect = ToQRect(*pRect);
    const int flags = Qt::AlignLeft | Qt::AlignTop | ((nFormat & DT_WORDBREAK) ? Qt::TextWordWrap : 0);
    m_pPainter->save();
    if (!(nFormat & DT_NOCLIP))
        m_pPainter->setClipRect(rect, m_pPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    QRect drawn;
    m_pPainter->drawText(rect, flags, ToQString(text), &drawn);
    m_pPainter->restore();
    return drawn.height();
}

BOOL CDC::Rectangle(const CRect* pRect)
{
    if (!m_pPainter || pRect->Width() <= 0 || pRect->Height() <= 0)
        return FALSE;
    m_pPainter->fillRect(ToQRect(*pRect), Qt::white);
    m_pPainter->save();
    m_pPainter->setPen(QPen(Qt::black, 0));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawRect(pRect->left, pRect->top, pRect->Width() - 1, pRect->Height() - 1);
    m_pPainter->restore();
    return TRUE;
}

void CDC::FillSolidRect(const CRect* pRect, COLORREF color)
{
    if (m_pPainter)
        m_pPainter->fillRect(ToQRect(*pRect), ToQColor(color));
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (!m_pPainter || !hIcon)
        return FALSE;
    m_pPainter->drawImage(x, y, hIcon->large);
    return TRUE;
}

int CDC::SelectClipRgn(CRgn* pRgn)
{
    if (!m_pPainter)
        return 0;
    if (pRgn)
        m_pPainter->setClipRect(ToQRect(pRgn->Rect()));
    else
        m_pPainter->setClipping(false);
    return 1;
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    DeleteDC();
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    m_hBitmap = nullptr;
    m_hPalette = nullptr;
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD)
{
    if (!m_pPainter || !pSrcDC || !pSrcDC->m_hBitmap)
        return FALSE;
    const QPainter::CompositionMode mode = m_pPainter->compositionMode();
    m_pPainter->setCompositionMode(QPainter::CompositionMode_Source);
    m_pPainter->drawImage(QPoint(x, y), pSrcDC->m_hBitmap->image, QRect(xSrc, ySrc, nWidth, nHeight));
    m_pPainter->setCompositionMode(mode);
    return TRUE;
}

HPALETTE CDC::SelectPalette(HPALETTE hPalette, BOOL)
{
    HPALETTE previous = m_hPalette;
    m_hPalette = hPalette;
    return previous;
}

UINT CDC::RealizePalette() { return m_hPalette ? static_cast<UINT>(m_hPalette->entries.size()) : 0; }
