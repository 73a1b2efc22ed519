#include "platform/CDC.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>
#include <unordered_map>

#include "platform/CFont.h"
#include "platform/CRgn.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"

namespace {

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

// Texts laid out once and drawn many times: the screen draws the same labels, answers and
// questions over and over, and laying text out costs more than drawing it.
struct LayoutKey {
    std::string text;
    QString font;
    int wrapWidth;
    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const
    {
        return std::hash<std::string>()(key.text) ^ (qHash(key.font) * 31) ^ static_cast<std::size_t>(key.wrapWidth);
    }
};

const QStaticText& LaidOut(const std::string& text, const GdiFont& font, int wrapWidth)
{
    constexpr std::size_t kRemembered = 256;
    static std::unordered_map<LayoutKey, QStaticText, LayoutKeyHash> layouts;
    LayoutKey key{text, font.key, wrapWidth};
    if (const auto found = layouts.find(key); found != layouts.end())
        return found->second;
    if (layouts.size() >= kRemembered)
        layouts.clear();
    QStaticText layout(ToQString(text));
    layout.setTextFormat(Qt::PlainText);
    layout.setTextWidth(wrapWidth);
    layout.prepare(QTransform(), font.font);
    return layouts.emplace(std::move(key), std::move(layout)).first->second;
}

}  // namespace

CDC::CDC() : m_pChanged(std::make_unique<QRect>()) {}

CDC::~CDC() = default;

const QRect& CDC::Changed() const { return *m_pChanged; }

void CDC::Touch(const QRect& area)
{
    *m_pChanged |= m_pPainter->hasClipping() ? area & m_pPainter->clipBoundingRect().toAlignedRect() : area;
}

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
    static const GdiFont systemFont{QApplication::font(), QApplication::font().key()};
    const GdiFont& font = m_pFont && m_pFont->m_hObject ? *m_pFont->m_hObject : systemFont;
    const QStaticText& layout = LaidOut(text, font, (nFormat & DT_WORDBREAK) ? std::max(rect.width(), 1) : -1);
    m_pPainter->save();
    if (!(nFormat & DT_NOCLIP))
        m_pPainter->setClipRect(rect, m_pPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (m_nBkMode == OPAQUE)
        m_pPainter->fillRect(QRect(rect.topLeft(), layout.size().toSize()), ToQColor(m_bkColor));
    m_pPainter->drawStaticText(rect.topLeft(), layout);
    Touch(QRect(rect.topLeft(), layout.size().toSize()) & rect);
    m_pPainter->restore();
    return static_cast<int>(layout.size().height());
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
    Touch(ToQRect(*pRect));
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
