/*
 * Forwards list-box calls to the ListBox widget behind the window, converting text between
 * std::string and QString.
 */
#include "platform/CListBox.h"

#include "platform/qt/Controls.h"
#include "platform/qt/QtText.h"

namespace {

ListBox& List(QWidget* widget) { return *static_cast<ListBox*>(widget); }

}  // namespace

int CListBox::AddString(const std::string& text) { return List(Widget()).AddString(ToQString(text)); }

void CListBox::SetColumnWidth(int cxWidth) { List(Widget()).SetColumnWidth(cxWidth); }

int CListBox::GetCurSel() const
{
    const QList<QListWidgetItem*> selected = List(Widget()).selectedItems();
    // Only the first selected entry counts; with none selected the result is LB_ERR.
    return selected.isEmpty() ? LB_ERR : List(Widget()).row(selected.front());
}

void CListBox::GetText(int nIndex, std::string& text) const
{
    const QListWidgetItem* entry = List(Widget()).item(nIndex);
    // An index out of range has no item, so the text comes back empty.
    text = entry ? FromQString(entry->text()) : std::string();
}
