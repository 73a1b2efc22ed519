#pragma once

class CArchive;

// What the connection needs of the game window: a handler for each server message, and the
// end of the window's modal run. The game window implements it, so that the connection
// knows nothing else of the window. Each handler gets the message's reader positioned
// after the command word and reads exactly the rest of its message, in layout order.
class ServerMessageHandler {
public:
    virtual void OnQuestion(CArchive& reader) = 0;                         // "QUESTION"
    virtual void OnTopScores(CArchive& reader) = 0;                        // "TOPTEN": the table
    virtual void OnEndGame(CArchive& reader) = 0;                          // "ENDGAME"
    virtual void OnHallOfFameScores(CArchive& reader) = 0;                 // "HALL": the table
    virtual void OnReceiveMessage(CArchive& reader, CArchive& reply) = 0;  // "RECMESS"
    virtual void OnPeekResult(CArchive& reader) = 0;                       // "RECPEEK"
    virtual void OnReceiveProfile(CArchive& reader) = 0;                   // "RECPROFILE"
    virtual void OnPlayerList(CArchive& reader) = 0;                       // "PLAYMESS"
    virtual void OnGetPlayer() = 0;                                        // "GETPLAYER"

    // Ends the game window's modal run with the given result ("BADVERSION").
    virtual void EndDialog(int nResult) = 0;

protected:
    ~ServerMessageHandler() = default;
};
