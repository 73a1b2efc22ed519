// What the side windows' tests read from the windows and do to them, as a person would.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <vector>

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

// A list view as the player sees it: the headings with their widths, then the rows' cells.
struct ListShown {
    QStringList headings;
    std::vector<int> widths;
    std::vector<QStringList> rows;
};

inline ListShown Read(QWidget* window, int id)
{
    auto* table = qobject_cast<QTableWidget*>(Control(window, id));
    ListShown shown;
    for (int column = 0; column < table->columnCount(); ++column) {
        shown.headings << table->horizontalHeaderItem(column)->text();
        shown.widths.push_back(table->columnWidth(column));
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        shown.rows.push_back(cells);
    }
    return shown;
}

}  // namespace test_support
