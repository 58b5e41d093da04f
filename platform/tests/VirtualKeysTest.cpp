// The table between Qt keys and virtual-key codes: both directions, the
// numeric pad told apart by the keypad modifier, and the English key names
// the hot-key box shows.
#include "ShellTestSupport.h"

#include <VirtualKeys.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// One key press and the code it must give. The modifiers are part of the input because the same
// qtKey can lead to different codes: Key_Plus gives 0x6B with KeypadModifier but 0xBB with
// ShiftModifier.
struct QtToVirtualCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    // Zero means the key has no virtual-key code, as for Key_F25 and Key_unknown.
    UINT want;
};

// Several Qt keys may share one code, so the rows cannot simply be read backwards: Key_Semicolon
// and Key_Colon both give 0xBA. Ctrl and Alt held with a key leave its code alone, as in Alt+Left
// (0x25) and Ctrl+R ('R'). Function keys count up from 0x70: F5 is 0x70 + 4 = 0x74 and F24 is 0x70
// + 23 = 0x87.
const QtToVirtualCase kQtToVirtual[] = {
    {Qt::Key_Backspace, Qt::NoModifier, 0x08},
    {Qt::Key_Tab, Qt::NoModifier, 0x09},
    {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
    {Qt::Key_Return, Qt::NoModifier, 0x0D},
    {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
    {Qt::Key_Shift, Qt::ShiftModifier, 0x10},
    {Qt::Key_Control, Qt::ControlModifier, 0x11},
    {Qt::Key_Alt, Qt::AltModifier, 0x12},
    {Qt::Key_Pause, Qt::NoModifier, 0x13},
    {Qt::Key_CapsLock, Qt::NoModifier, 0x14},
    {Qt::Key_Escape, Qt::NoModifier, 0x1B},
    {Qt::Key_Space, Qt::NoModifier, 0x20},
    {Qt::Key_PageUp, Qt::NoModifier, 0x21},
    {Qt::Key_PageDown, Qt::NoModifier, 0x22},
    {Qt::Key_End, Qt::NoModifier, 0x23},
    {Qt::Key_Home, Qt::NoModifier, 0x24},
    {Qt::Key_Left, Qt::AltModifier, 0x25},
    {Qt::Key_Up, Qt::NoModifier, 0x26},
    {Qt::Key_Right, Qt::NoModifier, 0x27},
    {Qt::Key_Down, Qt::NoModifier, 0x28},
    {Qt::Key_Print, Qt::NoModifier, 0x2C},
    {Qt::Key_Insert, Qt::NoModifier, 0x2D},
    {Qt::Key_Delete, Qt::NoModifier, 0x2E},
    {Qt::Key_0, Qt::NoModifier, '0'},
    {Qt::Key_9, Qt::NoModifier, '9'},
    {Qt::Key_A, Qt::ControlModifier, 'A'},
    {Qt::Key_R, Qt::ControlModifier, 'R'},
    {Qt::Key_Z, Qt::NoModifier, 'Z'},
    {Qt::Key_Super_L, Qt::MetaModifier, 0x5B},
    {Qt::Key_Super_R, Qt::MetaModifier, 0x5C},
    {Qt::Key_Menu, Qt::NoModifier, 0x5D},
    // the numeric pad: digits and operators have codes of their own
    {Qt::Key_0, Qt::KeypadModifier, 0x60},
    {Qt::Key_7, Qt::KeypadModifier, 0x67},
    {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
    {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
    {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
    {Qt::Key_Period, Qt::KeypadModifier, 0x6E},
    {Qt::Key_Comma, Qt::KeypadModifier, 0x6E},
    {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
    // the keypad's keys with Num Lock off are the ordinary keys' codes
    {Qt::Key_Home, Qt::KeypadModifier, 0x24},
    {Qt::Key_Left, Qt::KeypadModifier, 0x25},
    {Qt::Key_Delete, Qt::KeypadModifier, 0x2E},
    {Qt::Key_F1, Qt::NoModifier, 0x70},
    {Qt::Key_F5, Qt::NoModifier, 0x74},
    {Qt::Key_F12, Qt::NoModifier, 0x7B},
    {Qt::Key_F24, Qt::NoModifier, 0x87},
    {Qt::Key_NumLock, Qt::NoModifier, 0x90},
    {Qt::Key_ScrollLock, Qt::NoModifier, 0x91},
    {Qt::Key_Back, Qt::NoModifier, 0xA6},
    {Qt::Key_Forward, Qt::NoModifier, 0xA7},
    {Qt::Key_Refresh, Qt::NoModifier, 0xA8},
    // punctuation: the US keyboard's keys, shifted characters included
    {Qt::Key_Semicolon, Qt::NoModifier, 0xBA},
    {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},
    {Qt::Key_Equal, Qt::NoModifier, 0xBB},
    {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
    {Qt::Key_Comma, Qt::NoModifier, 0xBC},
    {Qt::Key_Minus, Qt::NoModifier, 0xBD},
    {Qt::Key_Period, Qt::NoModifier, 0xBE},
    {Qt::Key_Slash, Qt::NoModifier, 0xBF},
    {Qt::Key_QuoteLeft, Qt::NoModifier, 0xC0},
    {Qt::Key_BracketLeft, Qt::NoModifier, 0xDB},
    {Qt::Key_Backslash, Qt::NoModifier, 0xDC},
    {Qt::Key_BracketRight, Qt::NoModifier, 0xDD},
    {Qt::Key_Apostrophe, Qt::NoModifier, 0xDE},
    {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
    {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
    {Qt::Key_ParenRight, Qt::ShiftModifier, '0'},
    // keys without a code
    {Qt::Key_F25, Qt::NoModifier, 0},
    {Qt::Key_unknown, Qt::NoModifier, 0},
    {Qt::Key_Adiaeresis, Qt::NoModifier, 0},
};

// Each row goes through both overloads of KvVirtualKeyOf, the one taking key and modifiers and the
// one taking an event, so the two cannot drift apart.
TEST(VirtualKeysTest, QtKeysGiveTheirVirtualKeyCodes)
{
    kvEnsureShellTestApplication(); // a key event needs the application's keyboard
    for (const QtToVirtualCase& c : kQtToVirtual) {
        // All rows fail on the same source line, so the trace names the row. It prints in hex to
        // match how the codes are written in the table.
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.qtKey << " modifiers 0x" << c.modifiers.toInt());
        EXPECT_EQ(KvVirtualKeyOf(c.qtKey, c.modifiers), c.want);
        // The event is built without native key codes, so the answer has to come from its Qt key
        // and modifiers alone.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(KvVirtualKeyOf(event), c.want);
    }
}

// The numbers are spelled out here because kVirtualToQt uses the VK_ names as its input; a
// constant with a wrong value could otherwise go unnoticed there.
TEST(VirtualKeysTest, NamedConstantsAreTheSystemsCodes)
{
    EXPECT_EQ(VK_BACK, 8u);
    EXPECT_EQ(VK_TAB, 9u);
    EXPECT_EQ(VK_ESCAPE, 27u);
    EXPECT_EQ(VK_LEFT, 37u);
    EXPECT_EQ(VK_UP, 38u);
    EXPECT_EQ(VK_RIGHT, 39u);
    EXPECT_EQ(VK_SNAPSHOT, 44u);
    EXPECT_EQ(VK_F5, 116u);
    EXPECT_EQ(VK_F12, 123u);
    EXPECT_EQ(VK_SCROLL, 145u);
}

TEST(VirtualKeysTest, ModifierKeysAreTheHeldOnes)
{
    // Both Windows keys count as modifiers, not only Shift, Ctrl and Alt (VK_MENU).
    for (UINT code : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        EXPECT_TRUE(KvIsModifierKey(code)) << code;
    // Caps Lock and Num Lock are toggled rather than held, so they must be refused, and so must 0,
    // the value for "no code". 'A' is cast because a braced list in a range-for needs one element
    // type throughout.
    for (UINT code : {VK_CAPITAL, VK_TAB, VK_APPS, UINT('A'), VK_NUMLOCK, 0u})
        EXPECT_FALSE(KvIsModifierKey(code)) << code;
}

// The opposite direction from QtToVirtualCase: a code goes in, and a Qt key, its modifiers and a
// display name are expected back.
struct VirtualToQtCase {
    UINT virtualKey;
    int qtKey;
    // The keypad modifier in the result is what keeps the two sets of digits apart: '0' and
    // VK_NUMPAD0 both give Key_0, the second with KeypadModifier.
    Qt::KeyboardModifiers modifiers;
    // Empty, never null, when the code has no name, since a string_view is built from it.
    const char* name;
};

const VirtualToQtCase kVirtualToQt[] = {
    {VK_BACK, Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {VK_TAB, Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {VK_RETURN, Qt::Key_Return, Qt::NoModifier, "Enter"},
    {VK_SHIFT, Qt::Key_Shift, Qt::NoModifier, "Shift"},
    {VK_CONTROL, Qt::Key_Control, Qt::NoModifier, "Ctrl"},
    {VK_MENU, Qt::Key_Alt, Qt::NoModifier, "Alt"},
    {VK_PAUSE, Qt::Key_Pause, Qt::NoModifier, "Pause"},
    {VK_CAPITAL, Qt::Key_CapsLock, Qt::NoModifier, "Caps Lock"},
    {VK_ESCAPE, Qt::Key_Escape, Qt::NoModifier, "Esc"},
    {VK_SPACE, Qt::Key_Space, Qt::NoModifier, "Space"},
    {VK_PRIOR, Qt::Key_PageUp, Qt::NoModifier, "Page Up"},
    {VK_NEXT, Qt::Key_PageDown, Qt::NoModifier, "Page Down"},
    {VK_END, Qt::Key_End, Qt::NoModifier, "End"},
    {VK_HOME, Qt::Key_Home, Qt::NoModifier, "Home"},
    {VK_LEFT, Qt::Key_Left, Qt::NoModifier, "Left"},
    {VK_DOWN, Qt::Key_Down, Qt::NoModifier, "Down"},
    {VK_SNAPSHOT, Qt::Key_Print, Qt::NoModifier, "Print Screen"},
    {VK_INSERT, Qt::Key_Insert, Qt::NoModifier, "Insert"},
    {VK_DELETE, Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {'0', Qt::Key_0, Qt::NoModifier, "0"},
    {'5', Qt::Key_5, Qt::NoModifier, "5"},
    {'A', Qt::Key_A, Qt::NoModifier, "A"},
    {'Q', Qt::Key_Q, Qt::NoModifier, "Q"},
    {VK_LWIN, Qt::Key_Super_L, Qt::NoModifier, "Left Windows"},
    {VK_RWIN, Qt::Key_Super_R, Qt::NoModifier, "Right Windows"},
    {VK_APPS, Qt::Key_Menu, Qt::NoModifier, "Application"},
    {VK_NUMPAD0, Qt::Key_0, Qt::KeypadModifier, "Num 0"},
    {VK_NUMPAD9, Qt::Key_9, Qt::KeypadModifier, "Num 9"},
    {VK_MULTIPLY, Qt::Key_Asterisk, Qt::KeypadModifier, "Num *"},
    {VK_ADD, Qt::Key_Plus, Qt::KeypadModifier, "Num +"},
    {VK_SUBTRACT, Qt::Key_Minus, Qt::KeypadModifier, "Num -"},
    {VK_DECIMAL, Qt::Key_Period, Qt::KeypadModifier, "Num Del"},
    {VK_DIVIDE, Qt::Key_Slash, Qt::KeypadModifier, "Num /"},
    {VK_F1, Qt::Key_F1, Qt::NoModifier, "F1"},
    {VK_F5, Qt::Key_F5, Qt::NoModifier, "F5"},
    {VK_F12, Qt::Key_F12, Qt::NoModifier, "F12"},
    {VK_F24, Qt::Key_F24, Qt::NoModifier, "F24"},
    {VK_NUMLOCK, Qt::Key_NumLock, Qt::NoModifier, "Num Lock"},
    {VK_SCROLL, Qt::Key_ScrollLock, Qt::NoModifier, "Scroll Lock"},
    {VK_OEM_1, Qt::Key_Semicolon, Qt::NoModifier, ";"},
    {VK_OEM_PLUS, Qt::Key_Equal, Qt::NoModifier, "="},
    {VK_OEM_2, Qt::Key_Slash, Qt::NoModifier, "/"},
    {VK_OEM_5, Qt::Key_Backslash, Qt::NoModifier, "\\"},
    {VK_OEM_7, Qt::Key_Apostrophe, Qt::NoModifier, "'"},
    // a code with a key but no name of its own
    {VK_BROWSER_BACK, Qt::Key_Back, Qt::NoModifier, ""},
    // codes the table does not hold
    {0, Qt::Key_unknown, Qt::NoModifier, ""},
    {0x07, Qt::Key_unknown, Qt::NoModifier, ""},
    {0xFF, Qt::Key_unknown, Qt::NoModifier, ""},
};

// Key and name are checked independently, because a code may have a Qt key and still no name, as
// VK_BROWSER_BACK does.
TEST(VirtualKeysTest, VirtualKeyCodesGiveTheirQtKeysAndNames)
{
    for (const VirtualToQtCase& c : kVirtualToQt) {
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << c.virtualKey);
        const QKeyCombination key = KvQtKeyOf(c.virtualKey);
        EXPECT_EQ(int(key.key()), c.qtKey);
        EXPECT_EQ(key.keyboardModifiers(), c.modifiers);
        // The string_view makes this a comparison of characters, not of pointers.
        EXPECT_EQ(KvVirtualKeyName(c.virtualKey), std::string_view(c.name));
    }
}

// The round trip starts from the virtual key because only that direction is exact. From Key_Colon
// it would go to 0xBA and come back as Key_Semicolon.
TEST(VirtualKeysTest, EveryCodeWithAQtKeyComesBackToItself)
{
    int held = 0;
    // Zero is left out because it means "no code"; the loop covers the rest of the one-byte range
    // up to 0xFF.
    for (UINT code = 1; code < 0x100; ++code) {
        const QKeyCombination key = KvQtKeyOf(code);
        // Codes without a Qt key are skipped rather than failed, so a table answering nothing
        // would pass this loop; the count in held guards against that.
        if (key.key() == Qt::Key_unknown)
            continue;
        ++held;
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << code);
        // The modifiers have to travel back with the key. VK_NUMPAD0 gives Key_0 with
        // KeypadModifier, which returns 0x60; without the modifier it would return '0', which is
        // 0x30.
        EXPECT_EQ(KvVirtualKeyOf(int(key.key()), key.keyboardModifiers()), code);
    }
    EXPECT_GT(held, 120); // letters, digits, both pads, function keys, punctuation
}

} // namespace
