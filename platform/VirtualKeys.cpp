// VirtualKeys: the table between Qt keys and virtual-key codes, built once.
// Where several Qt keys give one code (Return and Enter, Tab and Backtab, a
// digit and its shifted character) the first row is the code's Qt key.
#include "VirtualKeys.h"

#include <QKeyEvent>

#include <string>
#include <vector>

namespace {

// One pairing of a virtual-key code with a Qt key. The rows are searched from front to back in
// both directions, so neither member is a unique key and a row's position decides which match
// wins.
struct KeyRow {
    UINT virtualKey;
    int qtKey;
    bool isKeypad; // the numeric-pad key, which Qt marks with Qt::KeypadModifier
    // Empty for a code that is given no name here; KvVirtualKeyName hands out views into this
    // string, so it must not change once the table is built.
    std::string name;
};

// Row order is part of the result: a new alias for a code must go after the row that should supply
// the code's Qt key and name. Putting Backtab before Tab, for instance, would make
// KvQtKeyOf(VK_TAB) return Backtab.
std::vector<KeyRow> buildTable()
{
    std::vector<KeyRow> rows = {
        {VK_BACK, Qt::Key_Backspace, false, "Backspace"},
        {VK_TAB, Qt::Key_Tab, false, "Tab"},
        {VK_TAB, Qt::Key_Backtab, false, "Tab"},
        {VK_CLEAR, Qt::Key_Clear, false, "Num 5"},
        {VK_RETURN, Qt::Key_Return, false, "Enter"},
        {VK_RETURN, Qt::Key_Enter, false, "Enter"},
        {VK_SHIFT, Qt::Key_Shift, false, "Shift"},
        {VK_CONTROL, Qt::Key_Control, false, "Ctrl"},
        {VK_MENU, Qt::Key_Alt, false, "Alt"},
        {VK_MENU, Qt::Key_AltGr, false, "Alt"},
        {VK_PAUSE, Qt::Key_Pause, false, "Pause"},
        {VK_CAPITAL, Qt::Key_CapsLock, false, "Caps Lock"},
        {VK_ESCAPE, Qt::Key_Escape, false, "Esc"},
        {VK_SPACE, Qt::Key_Space, false, "Space"},
        {VK_PRIOR, Qt::Key_PageUp, false, "Page Up"},
        {VK_NEXT, Qt::Key_PageDown, false, "Page Down"},
        {VK_END, Qt::Key_End, false, "End"},
        {VK_HOME, Qt::Key_Home, false, "Home"},
        {VK_LEFT, Qt::Key_Left, false, "Left"},
        {VK_UP, Qt::Key_Up, false, "Up"},
        {VK_RIGHT, Qt::Key_Right, false, "Right"},
        {VK_DOWN, Qt::Key_Down, false, "Down"},
        {VK_SNAPSHOT, Qt::Key_Print, false, "Print Screen"},
        {VK_SNAPSHOT, Qt::Key_SysReq, false, "Print Screen"},
        {VK_INSERT, Qt::Key_Insert, false, "Insert"},
        {VK_DELETE, Qt::Key_Delete, false, "Delete"},
        {VK_HELP, Qt::Key_Help, false, ""},
        {VK_LWIN, Qt::Key_Super_L, false, "Left Windows"},
        {VK_LWIN, Qt::Key_Meta, false, "Left Windows"},
        {VK_RWIN, Qt::Key_Super_R, false, "Right Windows"},
        {VK_APPS, Qt::Key_Menu, false, "Application"},
        {VK_MULTIPLY, Qt::Key_Asterisk, true, "Num *"},
        {VK_ADD, Qt::Key_Plus, true, "Num +"},
        {VK_SUBTRACT, Qt::Key_Minus, true, "Num -"},
        {VK_DECIMAL, Qt::Key_Period, true, "Num Del"},
        {VK_DECIMAL, Qt::Key_Comma, true, "Num Del"}, // the keypad's separator in decimal-comma locales
        {VK_DIVIDE, Qt::Key_Slash, true, "Num /"},
        {VK_NUMLOCK, Qt::Key_NumLock, false, "Num Lock"},
        {VK_SCROLL, Qt::Key_ScrollLock, false, "Scroll Lock"},
        {VK_BROWSER_BACK, Qt::Key_Back, false, ""},
        {VK_BROWSER_FORWARD, Qt::Key_Forward, false, ""},
        {VK_BROWSER_REFRESH, Qt::Key_Refresh, false, ""},
        {VK_BROWSER_STOP, Qt::Key_Stop, false, ""},
        {VK_BROWSER_SEARCH, Qt::Key_Search, false, ""},
        {VK_BROWSER_FAVORITES, Qt::Key_Favorites, false, ""},
        {VK_BROWSER_HOME, Qt::Key_HomePage, false, ""},
        {VK_VOLUME_MUTE, Qt::Key_VolumeMute, false, ""},
        {VK_VOLUME_DOWN, Qt::Key_VolumeDown, false, ""},
        {VK_VOLUME_UP, Qt::Key_VolumeUp, false, ""},
        {VK_MEDIA_NEXT_TRACK, Qt::Key_MediaNext, false, ""},
        {VK_MEDIA_PREV_TRACK, Qt::Key_MediaPrevious, false, ""},
        {VK_MEDIA_STOP, Qt::Key_MediaStop, false, ""},
        {VK_MEDIA_PLAY_PAUSE, Qt::Key_MediaTogglePlayPause, false, ""},
        {VK_MEDIA_PLAY_PAUSE, Qt::Key_MediaPlay, false, ""},
        {VK_LAUNCH_MAIL, Qt::Key_LaunchMail, false, ""},
        {VK_OEM_1, Qt::Key_Semicolon, false, ";"},
        {VK_OEM_PLUS, Qt::Key_Equal, false, "="},
        {VK_OEM_COMMA, Qt::Key_Comma, false, ","},
        {VK_OEM_MINUS, Qt::Key_Minus, false, "-"},
        {VK_OEM_PERIOD, Qt::Key_Period, false, "."},
        {VK_OEM_2, Qt::Key_Slash, false, "/"},
        {VK_OEM_3, Qt::Key_QuoteLeft, false, "`"},
        {VK_OEM_4, Qt::Key_BracketLeft, false, "["},
        {VK_OEM_5, Qt::Key_Backslash, false, "\\"},
        {VK_OEM_6, Qt::Key_BracketRight, false, "]"},
        {VK_OEM_7, Qt::Key_Apostrophe, false, "'"},
    };
    // Each digit gets two rows that differ in code and keypad flag: for i = 5, Key_5 gives VK_0 +
    // 5 without the keypad flag and VK_NUMPAD0 + 5 with it. The latter is named "Num 5", as
    // VK_CLEAR is, so a name does not identify one code.
    for (UINT i = 0; i < 10; ++i) {
        rows.push_back({VK_0 + i, Qt::Key_0 + int(i), false, std::string(1, char('0' + i))});
        rows.push_back({VK_NUMPAD0 + i, Qt::Key_0 + int(i), true, "Num " + std::string(1, char('0' + i))});
    }
    for (UINT i = 0; i < 26; ++i)
        rows.push_back({VK_A + i, Qt::Key_A + int(i), false, std::string(1, char('A' + i))});
    // The name counts from 1 while i counts from 0: i = 11 gives VK_F1 + 11 and "F12".
    for (UINT i = 0; i < 24; ++i)
        rows.push_back({VK_F1 + i, Qt::Key_F1 + int(i), false, "F" + std::to_string(i + 1)});
    // characters typed with Shift, at their keys' places on a US keyboard
    const struct {
        // The digit keys' codes equal their ASCII characters, so '1' here is the same code as VK_0
        // + 1 above.
        UINT virtualKey;
        int qtKey;
    } shifted[] = {
        {'1', Qt::Key_Exclam},      {'2', Qt::Key_At},         {'3', Qt::Key_NumberSign},  {'4', Qt::Key_Dollar},
        {'5', Qt::Key_Percent},     {'6', Qt::Key_AsciiCircum}, {'7', Qt::Key_Ampersand},  {'8', Qt::Key_Asterisk},
        {'9', Qt::Key_ParenLeft},   {'0', Qt::Key_ParenRight}, {VK_OEM_1, Qt::Key_Colon}, {VK_OEM_PLUS, Qt::Key_Plus},
        {VK_OEM_COMMA, Qt::Key_Less}, {VK_OEM_MINUS, Qt::Key_Underscore}, {VK_OEM_PERIOD, Qt::Key_Greater},
        {VK_OEM_2, Qt::Key_Question}, {VK_OEM_3, Qt::Key_AsciiTilde}, {VK_OEM_4, Qt::Key_BraceLeft},
        {VK_OEM_5, Qt::Key_Bar},    {VK_OEM_6, Qt::Key_BraceRight}, {VK_OEM_7, Qt::Key_QuoteDbl},
    };
    // These rows must be appended last, so that a lookup by code meets the unshifted key first:
    // '8' gives Key_8 and the name "8", not Key_Asterisk and an empty name.
    for (const auto& key : shifted)
        rows.push_back({key.virtualKey, key.qtKey, false, std::string()}); // never a code's first row: no name needed
    return rows;
}

// The one table of the process, built on first use (a function-local static,
// so its construction is thread-safe).
const std::vector<KeyRow>& table()
{
    // Const and never resized after construction, so the row pointers and name views handed out by
    // the lookups stay valid until the statics are destroyed at exit.
    static const std::vector<KeyRow> rows = buildTable();
    return rows;
}

// Linear search that settles which of several rows speaks for a code; null when the code has no
// row, which callers must check.
const KeyRow* firstRowOf(UINT virtualKey)
{
    for (const KeyRow& row : table())
        if (row.virtualKey == virtualKey)
            return &row;
    return nullptr;
}

} // namespace

// Of the modifiers only the keypad flag matters; Shift is already reflected in the Qt key, as in
// Key_Exclam for '1'. Key_Minus gives VK_SUBTRACT with the flag and VK_OEM_MINUS without it.
UINT KvVirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // a keypad key first looks for its numeric-pad row; the keypad's arrows,
    // Home, Enter and the like (Num Lock off) are the ordinary keys' codes
    const bool isKeypad = modifiers.testFlag(Qt::KeypadModifier);
    const KeyRow* found = nullptr;
    for (const KeyRow& row : table()) {
        if (row.qtKey != qtKey)
            continue;
        if (row.isKeypad == isKeypad)
            return row.virtualKey;
        // An ordinary row is only remembered, not returned, for a keypad press, because the keypad
        // row may come later: Key_5's ordinary row precedes its numeric-pad row. Key_Home has no
        // keypad row, so the scan ends and VK_HOME is used. A keypad row is never the fallback for
        // an ordinary press.
        if (!row.isKeypad && !found)
            found = &row;
    }
    // 0 means that the table has no usable row for the key.
    return found ? found->virtualKey : 0;
}

UINT KvVirtualKeyOf(const QKeyEvent& event)
{
    return KvVirtualKeyOf(event.key(), event.modifiers());
}

// The keypad flag is part of the answer: VK_MULTIPLY gives Key_Asterisk with KeypadModifier, and
// dropping the modifier before converting back would yield '8'. Aliases do not survive a round
// trip: Key_Enter becomes VK_RETURN, which comes back as Key_Return.
QKeyCombination KvQtKeyOf(UINT virtualKey)
{
    const KeyRow* row = firstRowOf(virtualKey);
    if (!row)
        return QKeyCombination(Qt::Key_unknown);
    return QKeyCombination(row->isKeypad ? Qt::KeypadModifier : Qt::NoModifier, Qt::Key(row->qtKey));
}

// Expects a code as KvVirtualKeyOf returns it, where AltGr has already become VK_MENU and Meta
// VK_LWIN. The lock keys do not count as modifiers, and side-specific codes such as VK_LSHIFT are
// not matched.
bool KvIsModifierKey(UINT virtualKey)
{
    return virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU || virtualKey == VK_LWIN ||
           virtualKey == VK_RWIN;
}

// The view points into the process-wide table, so the caller need not copy it for use while the
// program runs. It is empty both for a code without a row and for a row without a name, such as
// VK_HELP, so emptiness does not prove that a code is unknown.
std::string_view KvVirtualKeyName(UINT virtualKey)
{
    const KeyRow* row = firstRowOf(virtualKey);
    return row ? std::string_view(row->name) : std::string_view();
}
