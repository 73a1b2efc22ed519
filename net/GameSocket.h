#pragma once

#include "platform/CSocket.h"

class CArchive;
class CSocketFile;
class ServerMessageHandler;

// The connection to the game server. Each notification of arrived data is one dispatch:
// a reader and a reply writer are opened, one message's command word is read, and the
// message goes to its handler in the game window.
class CGameSocket : public CSocket {
public:
    ~CGameSocket() override;

    void OnReceive(int nErrorCode) override;

    CSocketFile* m_pFile = nullptr;
    ServerMessageHandler* m_pGameDlg = nullptr;  // the game window

private:
    void OnBadVersion();
};
