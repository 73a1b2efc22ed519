#pragma once

#include <memory>
#include <string>

#include "platform/AfxTypes.h"
#include "platform/Gdi.h"

class CFont;
class CRgn;
class QPainter;
class QRect;
struct GdiIcon;
struct RenderedText;
using HICON = GdiIcon*;

struct TEXTMETRIC {
    int tmHeight;  // ascent plus descent
    int tmAscent;
    int tmDescent;
    int tmAveCharWidth;
};

// Background modes of text.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text drawing formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_NOCLIP = 0x0100;

// Block copy: the source replaces the destination.
constexpr DWORD SRCCOPY = 0x00CC0020;

// A drawing context: what it draws on, and the font, colours, palette, clip region and
// bitmap selected into it. A context starts with black text on an opaque white background,
// a black pen one pixel wide and a white brush.
class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // Selects the font and returns the one selected before (null: the context's own font).
    CFont* SelectObject(CFont* pFont);
    // Selects a bitmap into a memory context and returns the one selected before.
    HBITMAP SelectObject(HBITMAP hBitmap);
    BOOL GetTextMetrics(TEXTMETRIC* pMetrics) const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int nBkMode);

    // Draws the text from the rectangle's top-left corner, broken into lines at word
    // boundaries with DT_WORDBREAK, and clipped to the rectangle unless DT_NOCLIP. Returns
    // the height of the text drawn.
    int DrawText(const std::string& text, CRect* pRect, UINT nFormat);
    // Lays the text out and draws its glyphs ahead, as DrawText would here with the same
    // arguments, font and text colour, but changes nothing: a DrawText of it afterwards only
    // copies them. A text drawn the first time costs many times its copy.
    void PrepareText(const std::string& text, const CRect* pRect, UINT nFormat);
    // The rectangle outlined with the pen and filled with the brush.
    BOOL Rectangle(const CRect* pRect);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    void FillSolidRect(const CRect* pRect, COLORREF color);

    // Limits what drawing changes to the region; null removes the limit.
    int SelectClipRgn(CRgn* pRgn);

    // Makes this a memory context that draws like pDC, on the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // Copies a block of the source context's bitmap here.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);

    // Palettes have no visible effect on a true-colour display; the context only keeps the
    // selection so that it can be restored.
    HPALETTE SelectPalette(HPALETTE hPalette, BOOL bForceBackground);
    UINT RealizePalette();

protected:
    // Draws from now on through the painter, with the context's settings.
    void AttachPainter(QPainter* painter);

    // The part of the target that drawing has changed so far.
    const QRect& Changed() const;

    QPainter* m_pPainter = nullptr;

private:
    // The text as DrawText draws it in the rectangle: laid out and drawn once, then kept.
    const RenderedText& Rendered(const std::string& text, const QRect& rect, UINT nFormat) const;
    // Notes that drawing changed this part of the target, as far as the clip lets it.
    void Touch(const QRect& area);

    CFont* m_pFont = nullptr;
    HPALETTE m_hPalette = nullptr;
    HBITMAP m_hBitmap = nullptr;  // of a memory context
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    std::unique_ptr<QRect> m_pChanged;
};
