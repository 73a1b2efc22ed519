#pragma once

#include <cstdint>
#include <string>

#include "platform/AfxTypes.h"

class CWnd;

// The direction and state of one data exchange between a dialog's controls and members.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // Thrown by Fail and caught by UpdateData, which then returns FALSE.
    struct Failure {};

    // Ends the exchange as failed (after the failing control has had its say); never returns.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
};

// The text of an edit box or label, exactly as typed.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);

// An integer as signed decimal text. Read back, the box must hold blanks or tabs, a decimal
// number with an optional sign that fits in 32 bits, and blanks or tabs, and nothing else;
// otherwise the box "Please enter an integer." is shown, the box takes the focus and the
// exchange fails.
void DDX_Text(CDataExchange* pDX, int nIDC, std::int32_t& value);

// A drop-down list as the text of its selected entry, "" when none is selected; filling it
// selects the entry with that text, or none.
void DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value);
