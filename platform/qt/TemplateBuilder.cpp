#include "platform/qt/TemplateBuilder.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/qt/Controls.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/QtText.h"

namespace {

QRect PixelRect(const DialogItem& item)
{
    return {DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y), DialogUnitsToPixelsX(item.cx),
            DialogUnitsToPixelsY(item.cy)};
}

Qt::FocusPolicy FocusPolicyFor(const DialogItem& item)
{
    return (item.style & ControlStyle::TabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

// A read-only box is drawn on the dialog's face colour, as the platform draws it.
void ShowAsReadOnly(QWidget& edit)
{
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit.setPalette(palette);
}

QWidget* CreateEdit(QWidget& window, const DialogItem& item)
{
    auto* edit = new QLineEdit(&window);
    if (item.style & ControlStyle::Password) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet("lineedit-password-character: 42");  // shown as '*'
    }
    if (item.style & ControlStyle::ReadOnly) {
        edit->setReadOnly(true);
        ShowAsReadOnly(*edit);
    }
    // A box taller than a line keeps its text on the first line.
    edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return edit;
}

QWidget* CreateMultiLineEdit(QWidget& window, const DialogItem& item)
{
    auto* edit = new MultiLineEdit(&window, item.style & ControlStyle::WantReturn);
    edit->setLineWrapMode((item.style & ControlStyle::AutoHScroll) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy((item.style & ControlStyle::VScroll) ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (item.style & ControlStyle::ReadOnly) {
        edit->setReadOnly(true);
        ShowAsReadOnly(*edit);
    }
    return edit;
}

// A report: a row of column headings over rows of cells, left-aligned, neither sorted nor
// editable; a click selects a whole row.
QWidget* CreateListView(QWidget& window)
{
    auto* table = new QTableWidget(&window);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

QWidget* CreateListBox(QWidget& window, const DialogItem& item)
{
    auto* list = new ListBox(&window, item.style & ControlStyle::Sort, item.style & ControlStyle::MultiColumn);
    list->setVerticalScrollBarPolicy((item.style & ControlStyle::VScroll) ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
    return list;
}

QWidget* CreateControl(QWidget& window, const DialogItem& item, const std::function<void(int)>& onCommand)
{
    switch (item.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(ToQString(item.text), &window);
        button->setAutoDefault(false);
        button->setDefault(item.kind == ControlKind::DefPushButton);
        const int id = item.id;
        QObject::connect(button, &QPushButton::clicked, &window, [onCommand, id] { onCommand(id); });
        return button;
    }
    case ControlKind::Edit:
        return (item.style & ControlStyle::MultiLine) ? CreateMultiLineEdit(window, item) : CreateEdit(window, item);
    case ControlKind::Static: {
        auto* label = new QLabel(ToQString(item.text), &window);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&window);
        if (const IconResource* icon = AfxFindIcon(item.iconId))
            label->setPixmap(QPixmap::fromImage(IconImageToQImage(icon->images.front())));
        label->adjustSize();
        return label;
    }
    case ControlKind::ListView:
        return CreateListView(window);
    case ControlKind::ListBox:
        return CreateListBox(window, item);
    case ControlKind::DropDownList: {
        auto* list = new DropDownList(&window, item.style & ControlStyle::Sort);
        for (const char* entry : item.initialEntries)
            list->AddString(ToQString(entry));
        list->setCurrentIndex(-1);
        return list;
    }
    }
    return nullptr;
}

}  // namespace

void BuildFromTemplate(QWidget& window, const DialogTemplate& dialogTemplate, const std::function<void(int)>& onCommand)
{
    window.setWindowTitle(ToQString(dialogTemplate.caption));
    window.setFixedSize(DialogUnitsToPixelsX(dialogTemplate.cx), DialogUnitsToPixelsY(dialogTemplate.cy));
    QFont font(ToQString(dialogTemplate.fontFace));
    font.setPixelSize(kDialogFontPixels);
    window.setFont(font);

    for (const DialogItem& item : dialogTemplate.items) {
        QWidget* control = CreateControl(window, item, onCommand);
        if (item.kind == ControlKind::Icon) {
            control->move(PixelRect(item).topLeft());
        } else if (item.kind == ControlKind::DropDownList) {
            // The template's height includes the opened list; closed, the box is one line high.
            const QRect rect = PixelRect(item);
            control->setGeometry(rect.x(), rect.y(), rect.width(), control->sizeHint().height());
        } else {
            control->setGeometry(PixelRect(item));
        }
        control->setFocusPolicy(
            item.kind == ControlKind::Static || item.kind == ControlKind::Icon ? Qt::NoFocus : FocusPolicyFor(item));
        control->setProperty(kControlIdProperty, item.id);
        control->setObjectName(QString::number(item.id));
        if (item.style & ControlStyle::Hidden)
            control->hide();
    }
}

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialogTemplate, bool hasOwner)
{
    Qt::WindowFlags flags = (dialogTemplate.style & DialogStyle::AppWindow) || !hasOwner ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialogTemplate.style & DialogStyle::SysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate.style & DialogStyle::MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}
