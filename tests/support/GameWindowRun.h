// The game window's whole run on the offscreen platform, as the application runs it, in a
// folder that holds the pictures, against a scripted game server.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AfxTypes.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScriptedPeer.h"

class CGameDlg;
class QWidget;

namespace test_support {

std::string LoginBytes(const std::string& name, const std::string& password);

// A new folder, made the working directory, that holds the seven pictures but those left out.
std::string MakePictureFolder(const std::vector<std::string>& leftOut = {});
// A game server at the fallback address, which discovery falls back to here.
std::unique_ptr<ScriptedPeer> ServerAtFallback();
// The game window's modal run, with the window registered as the main window.
INT_PTR RunGameWindow(CGameDlg& dlg);

// Fills in the login prompt and presses OK.
void LogIn(QWidget* prompt, const QString& name, const QString& password);

class GameWindowTest : public testing::Test {
protected:
    void SetUp() override;

    static INT_PTR Run(CGameDlg& dlg) { return RunGameWindow(dlg); }

    std::string m_folder;
};

// Logged in as "ann" with the password "pw" to a scripted server at the fallback address.
class LoggedInTest : public GameWindowTest {
protected:
    void SetUp() override;

    // The login, then `then` on the game window once the server has the login.
    void LogInThen(ModalScript& script, const std::function<void(QWidget*)>& then);
    // The last step, in the game window: a click on `button` first (none when 0), then
    // "Done" once the server holds `count` bytes after the login.
    void EndOnceReceived(ModalScript& script, std::size_t count, int button = 0);
    // What the server received after the login, once it holds at least `count` bytes more
    // (for bytes the client has sent already: it blocks).
    std::string ReceivedAfterLogin(std::size_t count = 0);
    // Lets the client run until the server holds `count` bytes after the login (for bytes
    // that the client sends as it handles what arrives); false if it does not in time.
    bool RunUntilReceivedAfterLogin(std::size_t count);

    std::unique_ptr<ScriptedPeer> server;
};

}  // namespace test_support
