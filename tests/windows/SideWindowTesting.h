// What the side windows' tests read from the windows and do to them, as a person would.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include "tests/support/ModalScript.h"

namespace test_support {

// The text a control shows (an edit box, a label, the entry chosen in a drop-down list).
inline QString Text(QWidget* window, int id) { return Control(window, id)->property("text").toString(); }

// Replaces what an edit box holds with typed text.
inline void Retype(QWidget* window, int id, const QString& text)
{
    QWidget* edit = Control(window, id);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

inline bool HasFocus(QWidget* window, int id) { return window->focusWidget() == Control(window, id); }

// A click at a point of a widget that comes through the window system, as a person's does:
// a window that a modal one blocks does not get it.
inline void ClickThroughWindowSystem(QWidget* widget, QPoint at)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

}  // namespace test_support
