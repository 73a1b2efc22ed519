// The Qt widgets behind the controls that Qt has no exact match for. The edit box of several
// lines and the drop-down list have a "text" property, as buttons, labels and single-line
// edit boxes do: the control's window text.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <functional>

// Where a new entry goes in entries kept in alphabetical order: after every entry that
// does not sort after it, letter case aside.
int SortedInsertIndex(int count, const std::function<QString(int)>& entryAt, const QString& text);

// An edit box of several lines. Its text separates lines with "\r\n". Without wantReturn,
// Enter goes to the dialog (its default button) instead of starting a new line.
class MultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    MultiLineEdit(QWidget* parent, bool wantReturn);

    QString text() const;
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bWantReturn;
};

// A drop-down list that takes no typing. Its text is that of the selected entry, empty when
// none is selected; setting a text selects the entry with that text, or none.
class DropDownList : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    DropDownList(QWidget* parent, bool sorted);

    QString text() const;
    void setText(const QString& text);
    // Adds an entry (in its sorted place when the list sorts); returns its index.
    int AddString(const QString& entry);

private:
    bool m_bSorted;
};

// A list box of single selection; multi-column, its entries run down a column and on in the
// next one to the right.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    ListBox(QWidget* parent, bool sorted, bool multiColumn);

    // Adds an entry (in its sorted place when the list sorts); returns its index.
    int AddString(const QString& entry);
    void SetColumnWidth(int pixels);

private:
    bool m_bSorted;
};
