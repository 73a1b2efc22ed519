/*
 * Implements the window wrapper over a QWidget: a top-level WindowWidget it owns, or a child
 * control it only points at. Controls are found by their id property and wrapped once in
 * m_controls; timers are QTimers parented to the widget. SendMessage searches the class's chain of
 * message tables and falls back to DefaultHandling. DestroyWindow stops the timers, drops the
 * wrappers and, for an owned window, ends any modal run and schedules the widget's deletion.
 */
#include "platform/CWnd.h"

#include <QTimer>
#include <QWidget>

#include "platform/Afx.h"
#include "platform/CDC.h"
#include "platform/CDataExchange.h"
#include "platform/CMenu.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SocketWait.h"
#include "platform/qt/TemplateBuilder.h"
#include "platform/qt/WindowWidget.h"

const MessageEntry* MessageMap::Find(const WindowMessage& message) const
{
    // Searches this table, then each base, so the most derived match wins; Command entries must
    // also match the id, while other kinds match on kind alone, so a table's first entry of a kind
    // takes all its messages.
    for (const MessageMap* map = this; map; map = map->base)
        for (const MessageEntry& entry : map->entries)
            if (entry.kind == message.kind && (entry.kind != MessageKind::Command || entry.id == message.id))
                return &entry;
    return nullptr;
}

CWnd::CWnd() = default;

CWnd::~CWnd() { DestroyWindow(); }

const MessageMap* CWnd::GetMessageMap() const
{
    // The root of every chain: no entries and no base.
    static const MessageMap map{nullptr, {}};
    return &map;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::AttachWidget(QWidget* widget, CWnd* pParent)
{
    m_pWidget = widget;
    m_pParentWnd = pParent;
    // Only a WindowWidget is owned; controls belong to their parent widget and are never deleted
    // here.
    m_bOwnsWidget = qobject_cast<WindowWidget*>(widget) != nullptr;
}

void CWnd::DetachWidget()
{
    // Clearing m_controls deletes the control wrappers but not their widgets; the timers are
    // children of the widget.
    m_controls.clear();
    m_timers.clear();
    m_pWidget = nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    QWidget* widget = m_pWidget;
    for (auto& [id, timer] : m_timers)
        timer->stop();
    const bool owned = m_bOwnsWidget;
    DetachWidget();
    if (owned) {
        auto* window = static_cast<WindowWidget*>(widget);
        window->Detach();
        window->done(0);  // ends a modal run in progress
        window->hide();
        window->deleteLater();
    }
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    // Any nonzero nCmdShow shows; the result is the earlier visibility.
    const bool wasVisible = m_pWidget->isVisible();
    m_pWidget->setVisible(nCmdShow != 0);
    return wasVisible;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    // The result tells whether the window was disabled before.
    const bool wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }
BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }
BOOL CWnd::IsIconic() const { return m_pWidget && m_pWidget->isMinimized(); }

void CWnd::SetWindowText(const std::string& text)
{
    if (!m_pWidget)
        return;
    const QString value = ToQString(text);
    if (m_pWidget->isWindow())
        m_pWidget->setWindowTitle(value);
    else
        m_pWidget->setProperty("text", value);  // buttons, labels and edit boxes all have a text
}

std::string CWnd::GetWindowText() const
{
    if (!m_pWidget)
        return {};
    return FromQString(m_pWidget->isWindow() ? m_pWidget->windowTitle() : m_pWidget->property("text").toString());
}

void CWnd::SetFocus()
{
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
}

void CWnd::Invalidate(BOOL)
{
    if (m_pWidget)
        m_pWidget->update();
}

void CWnd::GetClientRect(CRect* pRect) const
{
    *pRect = m_pWidget ? CRect{0, 0, m_pWidget->width(), m_pWidget->height()} : CRect{};
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    if (!m_pWidget)
        return nullptr;
    // Wrappers are cached, so each id yields the same CWnd until the window is destroyed.
    if (auto found = m_controls.find(nID); found != m_controls.end())
        return found->second.get();
    // Only direct children are searched, so a control nested inside another widget is not found.
    for (QWidget* child : m_pWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // toInt gives 0 for a missing property, so isValid keeps id 0 from matching widgets that
        // carry no id.
        if (child->property(kControlIdProperty).toInt() == nID && child->property(kControlIdProperty).isValid()) {
            auto control = std::make_unique<CWnd>();
            control->AttachWidget(child, const_cast<CWnd*>(this));
            return m_controls.emplace(nID, std::move(control)).first->second.get();
        }
    }
    return nullptr;
}

UINT CWnd::SetTimer(UINT nIDEvent, UINT nElapse, void*)
{
    if (!m_pWidget)
        return 0;
    // Setting an id that is already running replaces its timer.
    KillTimer(nIDEvent);
    auto* timer = new QTimer(m_pWidget);
    QObject::connect(timer, &QTimer::timeout, m_pWidget, [this, timer, nIDEvent] {
        if (!socket_wait::Active()) {
            SendMessage({MessageKind::Timer, nIDEvent});
            return;
        }
        // Ticks missed while a socket operation waits are not made up: one is held, and the
        // timer counts its period afresh from it.
        socket_wait::HoldOnce(timer, [this, timer, nIDEvent] {
            timer->start();
            SendMessage({MessageKind::Timer, nIDEvent});
        });
    });
    timer->start(static_cast<int>(nElapse));
    m_timers[nIDEvent] = timer;
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT nIDEvent)
{
    const auto found = m_timers.find(nIDEvent);
    if (found == m_timers.end())
        return FALSE;
    // Deleting the timer stops it and drops its connection.
    delete found->second;
    m_timers.erase(found);
    return TRUE;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL)
{
    if (m_pWidget && hIcon)
        m_pWidget->setWindowIcon(hIcon->icon);
    // Returns the icon it was given, not the one it replaces.
    return hIcon;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert)
{
    if (bRevert) {
        // TRUE discards the entries added so far and returns null.
        m_pSystemMenu.reset();
        return nullptr;
    }
    if (!m_pSystemMenu)
        m_pSystemMenu = std::make_unique<CMenu>();
    return m_pSystemMenu.get();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // A validation failure thrown from DoDataExchange becomes FALSE; the base DoDataExchange does
    // nothing, so the base result is TRUE.
    CDataExchange exchange(this, bSaveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::SendMessage(const WindowMessage& message)
{
    AfxCallHandler([&] {
        if (const MessageEntry* entry = GetMessageMap()->Find(message))
            entry->handle(*this, message);
        else
            DefaultHandling(message);
    });
}

void CWnd::DefaultHandling(const WindowMessage& message)
{
    // Calls the base version by name, since OnSysCommand is not virtual and a class's own handler
    // would otherwise be bypassed.
    if (message.kind == MessageKind::SysCommand)
        CWnd::OnSysCommand(message.id, message.lParam);
    if (message.kind == MessageKind::IconEraseBkgnd && m_pWidget) {
        CRect client;
        GetClientRect(&client);
        // lParam carries the CDC to erase with; the whole client area is filled with the face
        // colour.
        reinterpret_cast<CDC*>(message.lParam)->FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
    }
}

void CWnd::OnSysCommand(UINT nID, LPARAM)
{
    // The low four bits of a system command are masked off before matching.
    switch (nID & 0xFFF0) {
    case SC_CLOSE:
        // OnClose is virtual, so a subclass such as CDialog decides what closing means.
        OnClose();
        break;
    case SC_MINIMIZE:
        if (m_pWidget)
            m_pWidget->showMinimized();
        break;
    case SC_RESTORE:
        if (m_pWidget)
            m_pWidget->showNormal();
        break;
    default:
        break;
    }
}

void CWnd::OnClose() { DestroyWindow(); }
// These do nothing; a class handles these messages by listing its own handlers in its message
// table.
void CWnd::OnTimer(UINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
void CWnd::OnPaint() {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
