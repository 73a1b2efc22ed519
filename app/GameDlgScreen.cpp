// The game screen: the category picture tiled behind everything, and the painters of its
// areas, each drawing straight onto the window through a drawing context of its own.
#include <optional>

#include "app/GameDlg.h"
#include "game/Hint.h"
#include "platform/Afx.h"
#include "platform/CClientDC.h"
#include "platform/CPaintDC.h"
#include "platform/CRgn.h"
#include "res/Resource.h"
#include "screen/ScreenLayout.h"

namespace {

namespace layout = screen_layout;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// From this many seconds left down, the counters turn red and the hint line stays empty.
constexpr int kFinalSeconds = 5;
// The buttons redraw themselves over the picture in this order.
constexpr int kButtonsInRedrawOrder[] = {IDC_TOPTEN, IDC_MESSAGE, IDC_PEEK, IDC_HALLOFFAME, IDOK, IDC_NEWQUESTION};

constexpr const char* kTimeLabel = "Time Left:";
constexpr const char* kPointsLabel = "Points Left:";
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK;

void DrawIn(CDC& dc, const std::string& text, CRect area) { dc.DrawText(text, &area, kTextFormat); }

void PrepareIn(CDC& dc, const std::string& text, const CRect& area) { dc.PrepareText(text, &area, kTextFormat); }

// The texts PaintCounters draws besides the labels, with so many seconds and points left.
struct CountersTexts {
    std::optional<std::string> hint;  // none in the last seconds: the hint line stays empty
    std::string time;
    std::string points;
    COLORREF valueColor;
};

CountersTexts CountersAt(const std::string& hint, int timeLeft, int pointsLeft)
{
    CountersTexts texts{std::nullopt, std::to_string(timeLeft), std::to_string(pointsLeft),
                        timeLeft < kFinalSeconds ? kRed : kBlack};
    if (timeLeft >= kFinalSeconds)
        texts.hint = hint.substr(hint.size() - game::RevealCount(hint.size(), timeLeft));
    return texts;
}

void Clip(CDC& dc, const CRect& area)
{
    CRgn region;
    region.CreateRectRgnIndirect(&area);
    dc.SelectClipRgn(&region);
}

}  // namespace

void CGameDlg::TileBackground(CDC& dc, const Picture& picture)
{
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    BITMAP size{};
    CRect client;
    GetClientRect(&client);
    // Without a picture (a file that could not be read, or one of no size, which the tiling
    // could never get past) the window's plain background shows, and no button is redrawn.
    if (!picture.hBitmap || !GetBitmap(picture.hBitmap, &size) || size.bmWidth <= 0 || size.bmHeight <= 0) {
        dc.FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
        memory.DeleteDC();
        return;
    }
    dc.SelectPalette(picture.hPalette, FALSE);
    dc.RealizePalette();
    memory.SelectPalette(picture.hPalette, FALSE);
    memory.RealizePalette();
    memory.SelectObject(picture.hBitmap);
    for (int x = 0; x <= client.right; x += size.bmWidth)
        for (int y = 0; y <= client.bottom; y += size.bmHeight)
            dc.BitBlt(x, y, size.bmWidth, size.bmHeight, &memory, 0, 0, SRCCOPY);
    for (const int button : kButtonsInRedrawOrder)
        GetDlgItem(button)->Invalidate(TRUE);
    memory.DeleteDC();
}

void CGameDlg::PaintQuestion()
{
    const int L = m_nLineHeight;
    CClientDC dc(this);
    TileBackground(dc, m_picCurrent);
    CFont* previous = dc.SelectObject(&m_fontArial);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    DrawIn(dc, "Question " + std::to_string(m_nQuestionNo) + " of 15", layout::QuestionNumber(L));
    DrawIn(dc, "Your score: " + std::to_string(std::int64_t{m_nScore} - m_nPeekCost), layout::Score(L));
    DrawIn(dc, m_strQuestion, layout::Question(L));
    dc.SelectObject(previous);
}

void CGameDlg::PaintStatus()
{
    const int L = m_nLineHeight;
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(&m_fontArial);
    dc.SetBkMode(TRANSPARENT);
    Clip(dc, layout::Status(L));
    TileBackground(dc, m_picCurrent);
    DrawIn(dc, m_strStatus, layout::Status(L));
    Clip(dc, layout::LowerBand(L));
    TileBackground(dc, m_picCurrent);
    dc.SelectObject(previous);
}

void CGameDlg::PaintAnswers()
{
    const int L = m_nLineHeight;
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(&m_fontArial);
    dc.SetBkMode(TRANSPARENT);
    if (m_nTimeLeft == 0 && m_nQuestionNo > 0) {
        // A settled question shows its correct answer alone; a number outside 1 to 5 shows none.
        if (m_nCorrect >= 1 && m_nCorrect <= wire::kAnswerCount) {
            dc.SetTextColor(kBlack);
            DrawIn(dc, m_strAnswers[m_nCorrect - 1], layout::Answer(L, m_nCorrect));
        }
    } else {
        for (int n = 1; n <= wire::kAnswerCount; ++n) {
            dc.SetTextColor(m_nAnswer == n ? kBlue : m_colorAnswers[n - 1]);
            DrawIn(dc, m_strAnswers[n - 1], layout::Answer(L, n));
        }
    }
    dc.SelectObject(previous);
}

void CGameDlg::PaintCounters()
{
    const int L = m_nLineHeight;
    const CountersTexts texts = CountersAt(m_strHint, m_nTimeLeft, m_nPointsLeft);
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(&m_fontArial);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    DrawIn(dc, kTimeLabel, layout::TimeLabel(L));
    DrawIn(dc, kPointsLabel, layout::PointsLabel(L));

    Clip(dc, layout::Hint(L));
    TileBackground(dc, m_picCurrent);
    if (texts.hint)
        DrawIn(dc, *texts.hint, layout::Hint(L));

    Clip(dc, layout::CountersBand(L));
    TileBackground(dc, m_picCurrent);
    dc.SetTextColor(texts.valueColor);
    DrawIn(dc, texts.time, layout::TimeValue(L));
    DrawIn(dc, texts.points, layout::PointsValue(L));
    dc.SelectObject(previous);
}

void CGameDlg::PrepareNextStep()
{
    const int next = m_nTimeLeft - 1;
    if (next < 1)
        return;  // no question open, or the next step settles it and repaints everything
    const int L = m_nLineHeight;
    const CountersTexts texts = CountersAt(m_strHint, next, wire::PointsLeft(next));
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(&m_fontArial);
    dc.SetTextColor(kBlack);
    PrepareIn(dc, kTimeLabel, layout::TimeLabel(L));
    PrepareIn(dc, kPointsLabel, layout::PointsLabel(L));
    if (texts.hint)
        PrepareIn(dc, *texts.hint, layout::Hint(L));
    dc.SetTextColor(texts.valueColor);
    PrepareIn(dc, texts.time, layout::TimeValue(L));
    PrepareIn(dc, texts.points, layout::PointsValue(L));
    dc.SelectObject(previous);
}

void CGameDlg::ShowWinner(const std::string& name, std::int32_t score)
{
    const int L = m_nLineHeight;
    CClientDC dc(this);
    TileBackground(dc, m_picWinner);
    CFont* previous = dc.SelectObject(&m_fontArial);
    const std::string text = "The game winner was " + name + " with a score of " + std::to_string(score) +
                             ".  Congratulations " + name + " !";
    CRect box = layout::WinnerBanner(L);
    dc.Rectangle(&box);
    box.OffsetRect(1, 1);
    dc.DrawText(text, &box, DT_LEFT | DT_TOP | DT_WORDBREAK);
    dc.SelectObject(previous);
}

void CGameDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        SendMessage({MessageKind::IconEraseBkgnd, 0, reinterpret_cast<LPARAM>(&dc)});
        dc.DrawIcon((client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
                    (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIcon);
        return;
    }
    CDialog::OnPaint();
    PaintQuestion();
    PaintAnswers();
    PaintCounters();
    PaintStatus();
}
