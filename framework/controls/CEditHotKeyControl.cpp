// CEditHotKeyControl: see CEditHotKeyControl.h.
#include "CEditHotKeyControl.h"

#include <VirtualKeys.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>

namespace {

// The keys a combination may hold without a modifier.
constexpr UINT kAllowedAlone[] = {VK_BACK,     VK_PAUSE, VK_SNAPSHOT, VK_INSERT, VK_DELETE,
                                  VK_MULTIPLY, VK_ADD,   VK_SUBTRACT, VK_DIVIDE, VK_SCROLL};

// Turns key presses in a line edit into one combination of modifiers and a key, and shows its name
// instead of typed characters. keyPressEvent translates the Qt event into a virtual key and
// modifier bits, and applyCombination filters these and asks compose for the text. Stored
// modifiers, key and shown text change together, and only when a combination is accepted or
// cleared. Input methods, drops and middle-click pasting are shut out, as they would put in text
// that matches no stored combination.
bool s_allowedAlone(UINT key)
{
    return (key >= VK_F1 && key <= VK_F12) || std::find(std::begin(kAllowedAlone), std::end(kAllowedAlone), key) !=
                                                  std::end(kAllowedAlone);
}

QString s_keyName(UINT key)
{
    const std::string_view name = KvVirtualKeyName(key);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

CEditHotKeyControl::CEditHotKeyControl(QWidget* parent) : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
}

// Both arguments are also results, so the caller must store them as they come back. An empty
// string means the combination was cleared, while nullopt means it was refused. Ctrl with Shift
// gives "Ctrl+Shift+" followed by the key's name, whichever was pressed first.
std::optional<QString> CEditHotKeyControl::compose(BYTE& modifiers, WORD& keyCode) const
{
    QString text;
    for (;;) {
        if (modifiers & (kCtrl | kAlt)) {
            if (modifiers & kCtrl)
                text += QStringLiteral("Ctrl+");
            if (modifiers & kAlt)
                text += QStringLiteral("Alt+");
            if (modifiers & kShift)
                text += QStringLiteral("Shift+");
            if (modifiers & kWin)
                text += QStringLiteral("Win+");
        } else if (modifiers & kShift) {
            text += QStringLiteral("Shift+");
            if (modifiers & kWin)
                text += QStringLiteral("Win+");
        } else if (modifiers & kWin) {
            text += QStringLiteral("Win+");
        } else if (keyCode == VK_ESCAPE) {
            // Reached only without modifiers, so Ctrl+Escape is an ordinary combination. The test
            // comes before the initial modifiers are added, which lets a plain Escape clear the
            // box whatever they are.
            modifiers = 0;
            keyCode = 0;
            return QString();
        } else if (!s_allowedAlone(keyCode)) {
            if (!m_initialState)
                return std::nullopt;
            modifiers |= m_initialState;
            // The text is still empty here, so the second pass repeats nothing. With Ctrl and Alt
            // as the initial state, a plain letter comes out as "Ctrl+Alt+" and its name.
            continue; // composed again with the initial modifiers
        }
        break;
    }
    const QString name = s_keyName(keyCode);
    text += name;
    // A doubled combination names its key twice: Ctrl with a key named C reads "Ctrl+C+C".
    if (m_doubled)
        text += QLatin1Char('+') + name;
    return text;
}

bool CEditHotKeyControl::applyCombination(BYTE modifiers, WORD keyCode, bool atStart)
{
    // Holding Ctrl for a combination arrives as a key press of its own; refusing it keeps the
    // previous combination until a real key follows.
    if (KvIsModifierKey(keyCode) || keyCode == VK_CAPITAL)
        return false;
    // Backspace clears only a box that shows something. In an empty one it goes on and is recorded
    // as the key itself. Win is not tested, so Win+Backspace clears too.
    if (keyCode == VK_BACK && !(modifiers & (kCtrl | kAlt | kShift)) && !text().isEmpty()) {
        m_modifiers = 0;
        m_keyCode = 0;
        clear();
        return true;
    }
    const std::optional<QString> shown = compose(modifiers, keyCode);
    if (!shown)
        return false;
    // These are the values compose left behind, perhaps with the initial modifiers added or zeroed
    // by Escape.
    m_modifiers = modifiers;
    m_keyCode = keyCode;
    setText(*shown);
    setCursorPosition(atStart ? 0 : int(shown->size())); // and into view
    return true;
}

bool CEditHotKeyControl::event(QEvent* event)
{
    // every key is the box's own, not a shortcut of the dialog (Tab still moves on)
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CEditHotKeyControl::keyPressEvent(QKeyEvent* event)
{
    // Tab and Shift+Tab are left to the edit, but with Ctrl or Alt held Tab can become part of a
    // combination.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const UINT key = KvVirtualKeyOf(*event);
    const Qt::KeyboardModifiers held = event->modifiers();
    BYTE modifiers = 0;
    if (held & Qt::ControlModifier)
        modifiers |= kCtrl;
    if (held & Qt::AltModifier)
        modifiers |= kAlt;
    if (held & Qt::ShiftModifier)
        modifiers |= kShift;
    if (held & Qt::MetaModifier)
        modifiers |= kWin;
    // Locked modifiers count as not pressed: with Alt locked, Ctrl+Alt and a key is applied as
    // Ctrl and that key.
    modifiers &= BYTE(~m_locked);
    const bool applied = key != 0 && applyCombination(modifiers, WORD(key), false);
    // Only a refused Return is passed on; Ctrl+Return makes a combination and stays here.
    if (!applied && key == VK_RETURN) {
        event->ignore(); // the dialog's default button
        return;
    }
    event->accept(); // characters never reach the edit
}

void CEditHotKeyControl::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void CEditHotKeyControl::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

void CEditHotKeyControl::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void CEditHotKeyControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept(); // the selection clipboard pastes nothing here
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CEditHotKeyControl::mouseReleaseEvent(QMouseEvent* event)
{
    // QLineEdit pastes the selection when the middle button is released, so stopping the press
    // alone would not be enough.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
