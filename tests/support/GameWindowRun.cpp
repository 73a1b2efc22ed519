#include "tests/support/GameWindowRun.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/GameDlg.h"
#include "platform/Afx.h"
#include "platform/CWinApp.h"
#include "res/Resource.h"
#include "tests/support/FtpServer.h"
#include "tests/support/PrivateNetwork.h"
#include "wire/MessageCatalogue.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

const char* const kPictures[] = {"BACK.BMP",   "MOVIES.BMP",   "GEOGRAPH.BMP", "HISTORY.BMP",
                                 "SPORTS.BMP", "BUSINESS.BMP", "WINNER.BMP"};

}  // namespace

std::string LoginBytes(const std::string& name, const std::string& password)
{
    return wire::Encode(wire::to_server::Login{name, password, "1.0.0.4"});
}

void LogIn(QWidget* prompt, const QString& name, const QString& password)
{
    TypeInto(prompt, IDC_NAME, name);
    TypeInto(prompt, IDC_PASSWORD, password);
    ClickButton(prompt, IDOK);
}

std::string MakePictureFolder(const std::vector<std::string>& leftOut)
{
    const std::string folder = MakeTempFolder();
    for (const char* picture : kPictures)
        if (std::find(leftOut.begin(), leftOut.end(), picture) == leftOut.end())
            fs::copy_file(fs::path(VANTIX_SOURCE_DIR) / "data" / picture, fs::path(folder) / picture);
    fs::current_path(folder);
    return folder;
}

std::unique_ptr<ScriptedPeer> ServerAtFallback()
{
    const std::string added = AddLoopbackAddress("2.2.2.2");
    if (!added.empty() && added.find("File exists") == std::string::npos)
        throw std::runtime_error("the fallback address: " + added);
    return std::make_unique<ScriptedPeer>("2.2.2.2", 2);
}

INT_PTR RunGameWindow(CGameDlg& dlg)
{
    AfxGetApp()->m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    return result;
}

void GameWindowTest::SetUp() { m_folder = MakePictureFolder(); }

void LoggedInTest::SetUp()
{
    GameWindowTest::SetUp();
    server = ServerAtFallback();
}

void LoggedInTest::LogInThen(ModalScript& script, const std::function<void(QWidget*)>& then)
{
    script.When("Login to Trivia Server", [](QWidget* prompt) { LogIn(prompt, "ann", "pw"); })
        .When("Orbelle", [this, then](QWidget* window) {
            server->WaitForBytes(LoginBytes("ann", "pw").size());
            then(window);
        });
}

void LoggedInTest::EndOnceReceived(ModalScript& script, std::size_t count, int button)
{
    script.When("Orbelle", [this, count, button](QWidget* game) {
        if (button)
            ClickButton(game, button);
        ReceivedAfterLogin(count);
        ClickButton(game, IDOK);
    });
}

bool LoggedInTest::RunUntilReceivedAfterLogin(std::size_t count)
{
    const std::size_t login = LoginBytes("ann", "pw").size();
    return RunEventsUntil([&] { return server->Received().size() >= login + count; });
}

std::string LoggedInTest::ReceivedAfterLogin(std::size_t count)
{
    const std::size_t login = LoginBytes("ann", "pw").size();
    const std::string received = server->WaitForBytes(login + count);
    return received.size() < login ? std::string() : received.substr(login);
}

}  // namespace test_support
