#include "platform/qt/Controls.h"

#include <QKeyEvent>

int SortedInsertIndex(int count, const std::function<QString(int)>& entryAt, const QString& text)
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(entryAt(middle), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

MultiLineEdit::MultiLineEdit(QWidget* parent, bool wantReturn) : QPlainTextEdit(parent), m_bWantReturn(wantReturn)
{
    setTabChangesFocus(true);  // Tab moves through the dialog, as in every other box
}

QString MultiLineEdit::text() const { return toPlainText().replace('\n', "\r\n"); }

void MultiLineEdit::setText(const QString& text) { setPlainText(QString(text).replace("\r\n", "\n")); }

void MultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_bWantReturn && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();  // the dialog's default button takes it
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

DropDownList::DropDownList(QWidget* parent, bool sorted) : QComboBox(parent), m_bSorted(sorted) { setEditable(false); }

QString DropDownList::text() const { return currentIndex() < 0 ? QString() : currentText(); }

void DropDownList::setText(const QString& text)
{
    setCurrentIndex(text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString));
}

int DropDownList::AddString(const QString& entry)
{
    const int index = m_bSorted ? SortedInsertIndex(
                                      count(), [this](int i) { return itemText(i); }, entry)
                                : count();
    insertItem(index, entry);
    return index;
}

ListBox::ListBox(QWidget* parent, bool sorted, bool multiColumn) : QListWidget(parent), m_bSorted(sorted)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    if (multiColumn) {
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
    }
}

int ListBox::AddString(const QString& entry)
{
    const int index = m_bSorted ? SortedInsertIndex(
                                      count(), [this](int i) { return item(i)->text(); }, entry)
                                : count();
    insertItem(index, entry);
    return index;
}

void ListBox::SetColumnWidth(int pixels) { setGridSize(QSize(pixels, fontMetrics().height())); }
