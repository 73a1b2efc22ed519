#pragma once

// What the connection needs of the game window: the handlers of the server's messages and
// the end of the window's modal run. The game window implements it, so that the
// connection knows nothing else of the window.
class ServerMessageHandler {
public:
    // Ends the game window's modal run with the given result.
    virtual void EndDialog(int nResult) = 0;

protected:
    ~ServerMessageHandler() = default;
};
