#pragma once
// A dialog described in dialog units: frame, font and controls in tab order, from which
// CTemplateDialog builds the real widgets.

#include <span>

struct DialogRect {
    int x;
    int y;
    int cx;
    int cy;
};

enum class ControlKind { PushButton, GroupBox, StaticText, Edit };

// Control styles that change how a control is built.
enum ControlStyle : unsigned {
    kNoStyle = 0,
    kTabStop = 1u << 0,
    kGroup = 1u << 1,
    kBorder = 1u << 2,
    kAutoHScroll = 1u << 3,
};

struct DialogItem {
    int id;  // IDC_STATIC for controls nobody addresses
    ControlKind kind;
    const char* text;
    DialogRect rect;
    unsigned style;
};

struct DialogFont {
    int pointSize;
    const char* faceName;
    int weight;  // 0 or 400: normal
    bool italic;
    int charset;
};

struct DialogTemplate {
    int id;
    const char* caption;
    DialogRect rect;
    DialogFont font;
    bool systemMenu;
    bool minimizeBox;
    bool maximizeBox;
    bool appWindow;  // an own taskbar entry
    std::span<const DialogItem> items;
};

// Template 102, the main dialog.
const DialogTemplate& SendaroDialogTemplate();
