#include "platform/CEdit.h"

#include <QPlainTextEdit>
#include <QScrollBar>

void CEdit::LineScroll(int nLines)
{
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
    if (!edit)
        return;  // a single-line box has no lines to scroll
    QScrollBar* bar = edit->verticalScrollBar();
    bar->setValue(bar->value() + nLines);
}
