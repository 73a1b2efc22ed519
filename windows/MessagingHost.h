#pragma once

#include <string>

class CMessageDlg;

// What a messaging window needs of the window that opens it, the game window: the
// conversation log, which outlives every messaging window, and the record of the open one.
// The game window implements it, so that the side windows know nothing else of it.
class MessagingHost {
public:
    // Every received and sent text, each followed by CR LF, oldest first.
    virtual std::string& MessageLog() = 0;
    // The messaging window that received texts refresh; null when none is open.
    virtual CMessageDlg* MessageWindow() const = 0;
    // Closing a messaging window leaves none recorded as open.
    virtual void ForgetMessageWindow() = 0;

protected:
    ~MessagingHost() = default;
};
