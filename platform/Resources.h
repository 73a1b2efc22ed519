// The program's resources: dialog templates, the string table and icons. The application
// object holds the program's table; the platform looks every resource up there.
#pragma once

#include <optional>
#include <vector>

#include "platform/AfxTypes.h"

// ListView is a report-style list view; ListBox a list box; DropDownList a drop-down list
// that takes no typing.
enum class ControlKind { PushButton, DefPushButton, Edit, Static, Icon, ListView, ListBox, DropDownList };

// Styles of a control, combined with |.
namespace ControlStyle {
enum : unsigned {
    TabStop = 1u << 0,
    Hidden = 1u << 1,
    Password = 1u << 2,     // edit: characters shown as *
    AutoHScroll = 1u << 3,  // edit: scrolls horizontally as text is typed, instead of wrapping
    MultiLine = 1u << 4,    // edit: several lines
    WantReturn = 1u << 5,   // multi-line edit: Enter starts a new line rather than pressing a button
    ReadOnly = 1u << 6,     // edit: shows its text, takes no typing
    VScroll = 1u << 7,      // a vertical scroll bar
    Sort = 1u << 8,         // list box, drop-down list: entries kept in alphabetical order
    MultiColumn = 1u << 9,  // list box: entries flow into columns side by side
};
}

// Styles of a dialog window, combined with |.
namespace DialogStyle {
enum : unsigned {
    SysMenu = 1u << 0,
    MinimizeBox = 1u << 1,
    AppWindow = 1u << 2,  // a top-level window of its own in the task bar
    Visible = 1u << 3,
    ModalFrame = 1u << 4,
};
}

// Positions and sizes are in dialog units; an icon control names its icon in iconId. A list
// box or drop-down list receives initialEntries when its dialog is created.
struct DialogItem {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    unsigned style = 0;
    UINT iconId = 0;
    std::vector<const char*> initialEntries = {};
};

struct DialogPosition {
    int x, y;
};

// cx and cy are the size of the client area, in dialog units. A dialog with a position
// stands there relative to its owner's client area; one without opens centred over it.
struct DialogTemplate {
    UINT id;
    const char* caption;
    int cx, cy;
    unsigned style;
    const char* fontFace;
    int fontPoints;
    std::vector<DialogItem> items;
    std::optional<DialogPosition> position = std::nullopt;
};

struct StringResource {
    UINT id;
    const char* text;
};

// A square image of `size` rows, one character a pixel: a hexadecimal digit is one of the
// 16 standard colours of a 16-colour display (0 black ... F white), '.' is transparent.
struct IconImage {
    int size;
    std::vector<const char*> rows;
};

struct IconResource {
    UINT id;
    std::vector<IconImage> images;
};

struct ResourceTable {
    std::vector<DialogTemplate> dialogs;
    std::vector<StringResource> strings;
    std::vector<IconResource> icons;
};

const DialogTemplate* AfxFindDialogTemplate(UINT id);
const IconResource* AfxFindIcon(UINT id);
