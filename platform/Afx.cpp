#include "platform/Afx.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <exception>

#include "platform/CException.h"
#include "platform/CWinApp.h"
#include "platform/CWnd.h"
#include "platform/Resources.h"
#include "platform/qt/ModalLoop.h"
#include "platform/qt/QtText.h"

CWnd* AfxGetMainWnd() { return AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr; }

void AfxWinInit()
{
    // Making the Qt application gave the C library the desktop's locale. Numbers are written
    // and read as the protocol's tables state them ("%6.2f" is "  3.50" on any desktop);
    // everything else, such as text input, keeps the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    // The faces the program names, and their metric-compatible stand-ins.
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    // Modal runs end the program's windows; the program ends when InitInstance returns.
    QApplication::setQuitOnLastWindowClosed(false);
    if (AfxGetApp())
        QApplication::setApplicationName(AfxGetApp()->m_pszAppName);
}

BOOL AfxSocketInit()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return FALSE;
    close(probe);
    return TRUE;
}

int AfxMessageBox(const std::string& text, UINT nType)
{
    // The box belongs to the window the user is working in: an open modal window, else the
    // main window once it is on the screen.
    QWidget* owner = InnermostModalWindow();
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        if (main && main->Widget() && main->Widget()->isVisible())
            owner = main->Widget();
    }
    QMessageBox box(owner);
    box.setWindowTitle(AfxGetApp() ? AfxGetApp()->m_pszAppName : "");
    box.setText(ToQString(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon((nType & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    RunMessageBoxLoop(box);
    return IDOK;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType) { return AfxMessageBox(AfxLoadString(nIDPrompt), nType); }

namespace {

const ResourceTable& Resources()
{
    static const ResourceTable none;
    return AfxGetApp() ? AfxGetApp()->m_resources : none;
}

}  // namespace

int GetSystemMetrics(int nIndex)
{
    // Icons are 32 pixels square, as the program's icon resource is drawn.
    return nIndex == SM_CXICON || nIndex == SM_CYICON ? 32 : 0;
}

COLORREF GetSysColor(int)
{
    // The face of dialogs and buttons, the one system colour the program asks for.
    const QColor face = QApplication::palette().color(QPalette::Window);
    return RGB(face.red(), face.green(), face.blue());
}

std::string AfxLoadString(UINT nID)
{
    for (const StringResource& entry : Resources().strings)
        if (entry.id == nID)
            return entry.text;
    return {};
}

const DialogTemplate* AfxFindDialogTemplate(UINT id)
{
    for (const DialogTemplate& dialogTemplate : Resources().dialogs)
        if (dialogTemplate.id == id)
            return &dialogTemplate;
    return nullptr;
}

const IconResource* AfxFindIcon(UINT id)
{
    for (const IconResource& icon : Resources().icons)
        if (icon.id == id)
            return &icon;
    return nullptr;
}

void AfxCallHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const CException& error) {
        AfxMessageBox(error.GetErrorMessage(), MB_ICONSTOP);
    } catch (const std::exception& error) {
        AfxMessageBox(std::string("Internal error: ") + error.what(), MB_ICONSTOP);
    } catch (...) {
        AfxMessageBox("Internal error: an unknown exception.", MB_ICONSTOP);
    }
}
