/*
 * Backs the report list with a QTableWidget: columns and rows go in at clamped indexes, and every
 * cell, headings included, is a fresh read-only, left-aligned item.
 */
#include "platform/CListCtrl.h"

#include <QTableWidget>
#include <algorithm>

#include "platform/qt/QtText.h"

namespace {

QTableWidget& Table(QWidget* widget) { return *static_cast<QTableWidget*>(widget); }

QTableWidgetItem* Cell(const std::string& text)
{
    auto* cell = new QTableWidgetItem(ToQString(text));
    // Enabled and selectable but without the editable flag, so the user cannot change the text.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return cell;
}

}  // namespace

int CListCtrl::InsertColumn(int nCol, const std::string& heading, int, int nWidth)
{
    QTableWidget& table = Table(Widget());
    // An index past the end appends: with 3 columns, nCol 7 becomes 3, and 3 is returned.
    nCol = std::clamp(nCol, 0, table.columnCount());
    table.insertColumn(nCol);
    table.setHorizontalHeaderItem(nCol, Cell(heading));
    // The default -1 keeps the table's own width.
    if (nWidth >= 0)
        table.setColumnWidth(nCol, nWidth);
    return nCol;
}

int CListCtrl::InsertItem(int nItem, const std::string& text)
{
    QTableWidget& table = Table(Widget());
    nItem = std::clamp(nItem, 0, table.rowCount());
    table.insertRow(nItem);
    table.setItem(nItem, 0, Cell(text));
    return nItem;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const std::string& text)
{
    QTableWidget& table = Table(Widget());
    // Cells outside the current rows and columns get FALSE.
    if (nItem < 0 || nItem >= table.rowCount() || nSubItem < 0 || nSubItem >= table.columnCount())
        return FALSE;
    table.setItem(nItem, nSubItem, Cell(text));
    return TRUE;
}
