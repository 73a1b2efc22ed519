#pragma once

#include "platform/CDialog.h"

class CArchive;
class CListBox;
class CSocketFile;
class MessagingHost;

// "Send a Message ": the modeless messaging window. It lists the players of the "PLAYMESS"
// that opened it, shows the game window's message log, sends texts to the selected player
// and asks for the selected player's profile. It deletes itself once its window is gone.
class CMessageDlg : public CDialog {
public:
    // The host is the game window, which keeps the log and records the open window.
    CMessageDlg(CArchive* pArchive, MessagingHost& host, CWnd* pParent = nullptr);

    // Shows the whole log, scrolled to its end.
    void RefreshLog();
    // Shows the profile of a received "RECPROFILE" under the name selected in the list;
    // returns once the profile form is closed.
    void ShowProfile(CArchive& reader);

    CSocketFile* m_pFile = nullptr;  // the connection; set by the opener before Create

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnSend();
    void OnPlayer();

    DECLARE_MESSAGE_MAP()

private:
    // The selected player's name; false (after telling the player) when none is selected.
    bool SelectedPlayer(std::string& name);

    CArchive* m_pArchive;  // the reader of the "PLAYMESS", used only while the window opens
    CListBox* m_pPlayerList = nullptr;
    MessagingHost* m_pHost;
};
