#include "platform/CDC.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintDevice>

#include "platform/CFont.h"
#include "platform/CRgn.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/RenderedText.h"

namespace {

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

}  // namespace

CDC::CDC() : m_pChanged(std::make_unique<QRect>()) {}

CDC::~CDC() = default;

const QRect& CDC::Changed() const { return *m_pChanged; }

void CDC::Touch(const QRect& area)
{
    *m_pChanged |= m_pPainter->hasClipping() ? area & m_pPainter->clipBoundingRect().toAlignedRect() : area;
}

void CDC::AttachPainter(QPainter* painter) { m_pPainter = painter; }

CFont* CDC::SelectObject(CFont* pFont)
{
    CFont* previous = m_pFont;
    m_pFont = pFont;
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
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF previous = m_bkColor;
    m_bkColor = color;
    return previous;
}

int CDC::SetBkMode(int nBkMode)
{
    const int previous = m_nBkMode;
    m_nBkMode = nBkMode;
    return previous;
}

const RenderedText& CDC::Rendered(const std::string& text, const QRect& rect, UINT nFormat) const
{
    static const GdiFont systemFont{QApplication::font(), QApplication::font().key()};
    const GdiFont& font = m_pFont && m_pFont->m_hObject ? *m_pFont->m_hObject : systemFont;
    return RenderText(text, font, (nFormat & DT_WORDBREAK) ? std::max(rect.width(), 1) : -1,
                      ToQColor(m_textColor).rgb(), m_pPainter->device()->devicePixelRatio());
}

void CDC::PrepareText(const std::string& text, const CRect* pRect, UINT nFormat)
{
    if (m_pPainter && pRect)
        Rendered(text, ToQRect(*pRect), nFormat);
}

int CDC::DrawText(const std::string& text, CRect* pRect, UINT nFormat)
{
    if (!m_pPainter || !pRect)
        return 0;
    const QRect rect = ToQRect(*pRect);
    const RenderedText& rendered = Rendered(text, rect, nFormat);
    const bool clipped = !(nFormat & DT_NOCLIP);
    // An opaque background covers what the text of each line covers, not the whole rectangle.
    if (m_nBkMode == OPAQUE) {
        for (const QRect& line : rendered.lines) {
            const QRect background = clipped ? line.translated(rect.topLeft()) & rect : line.translated(rect.topLeft());
            m_pPainter->fillRect(background, ToQColor(m_bkColor));
            Touch(background);
        }
    }
    if (rendered.glyphs.isNull())
        return rendered.height;
    const QRect image(rect.topLeft() + rendered.offset, rendered.glyphs.deviceIndependentSize().toSize());
    const QRect shown = clipped ? image & rect : image;
    if (shown.isEmpty())
        return rendered.height;
    const qreal ratio = rendered.glyphs.devicePixelRatio();
    m_pPainter->drawImage(shown.topLeft(), rendered.glyphs,
                          QRectF(QPointF(shown.topLeft() - image.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
    Touch(shown);
    return rendered.height;
}

BOOL CDC::Rectangle(const CRect* pRect)
{
    if (!m_pPainter || pRect->Width() <= 0 || pRect->Height() <= 0)
        return FALSE;
    // The outline as four bands one pixel wide, so that at any pixel ratio it covers exactly
    // the rectangle's outermost pixels.
    const QRect rect = ToQRect(*pRect);
    m_pPainter->fillRect(rect, Qt::white);
    for (const QRect& side :
         {QRect(rect.left(), rect.top(), rect.width(), 1), QRect(rect.left(), rect.bottom(), rect.width(), 1),
          QRect(rect.left(), rect.top(), 1, rect.height()), QRect(rect.right(), rect.top(), 1, rect.height())})
        m_pPainter->fillRect(side, Qt::black);
    Touch(rect);
    return TRUE;
}

void CDC::FillSolidRect(const CRect* pRect, COLORREF color)
{
    if (!m_pPainter)
        return;
    m_pPainter->fillRect(ToQRect(*pRect), ToQColor(color));
    Touch(ToQRect(*pRect));
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (!m_pPainter || !hIcon)
        return FALSE;
    m_pPainter->drawImage(x, y, hIcon->large);
    Touch(QRect(QPoint(x, y), hIcon->large.size()));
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
    const QRect target(x, y, nWidth, nHeight);
    if (m_pPainter->hasClipping() && !target.intersects(m_pPainter->clipBoundingRect().toAlignedRect()))
        return TRUE;  // all of it clipped away
    const QPainter::CompositionMode mode = m_pPainter->compositionMode();
    m_pPainter->setCompositionMode(QPainter::CompositionMode_Source);
    m_pPainter->drawImage(QPoint(x, y), pSrcDC->m_hBitmap->image, QRect(xSrc, ySrc, nWidth, nHeight));
    m_pPainter->setCompositionMode(mode);
    Touch(target);
    return TRUE;
}

HPALETTE CDC::SelectPalette(HPALETTE hPalette, BOOL)
{
    HPALETTE previous = m_hPalette;
    m_hPalette = hPalette;
    return previous;
}

UINT CDC::RealizePalette() { return m_hPalette ? static_cast<UINT>(m_hPalette->entries.size()) : 0; }
