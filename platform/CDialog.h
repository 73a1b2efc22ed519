#pragma once

#include "platform/CWnd.h"

// A window made from a dialog template: run modally with DoModal, or modeless with Create.
// Without a parent of its own, a dialog belongs to the application's main window; its
// owner is then its parent (GetParent).
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates the window, calls OnInitDialog, shows it and runs a nested event loop until
    // EndDialog; destroys the window and returns the code given to EndDialog. When the
    // window destroys itself during OnInitDialog, it returns -1 without running the loop.
    // While the loop runs, the owner takes no input; other windows stay usable.
    virtual INT_PTR DoModal();

    // Creates the window as a modeless one, calls OnInitDialog and, when the template says
    // so, shows it. FALSE when there is no such template.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Ends the modal run with this result. While runs nested inside it go on (a box opened
    // over it), the window stays and the run ends once they have all ended.
    void EndDialog(int nResult);

protected:
    // Fills the controls from the members; TRUE gives the focus to the first control.
    virtual BOOL OnInitDialog();
    // Reads and validates the controls, then ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    void OnClose() override;

    DECLARE_MESSAGE_MAP()

private:
    // Builds the window and its controls from the template and runs OnInitDialog; false
    // when there is no window afterwards.
    bool CreateAndInitialise();
    void FocusFirstTabStop();

    UINT m_nIDTemplate;
    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bInModalLoop = false;
};
