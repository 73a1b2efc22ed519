#include "platform/CDataExchange.h"

#include <limits>
#include <optional>

#include "platform/Afx.h"
#include "platform/CWnd.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::int32_t> ParseInteger(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::size_t digitsStart = at;
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        magnitude = magnitude * 10 + (text[at++] - '0');
        if (magnitude > kLimit)
            return std::nullopt;
    }
    if (at == digitsStart)
        return std::nullopt;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (at != text.size())
        return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void CDataExchange::Fail() { throw Failure{}; }

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value)
{
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::int32_t& value)
{
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        control->SetWindowText(std::to_string(value));
        return;
    }
    const std::optional<std::int32_t> parsed = ParseInteger(control->GetWindowText());
    if (!parsed) {
        AfxMessageBox("Please enter an integer.");
        control->SetFocus();
        pDX->Fail();
    }
    value = *parsed;
}

void DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value) { DDX_Text(pDX, nIDC, value); }
