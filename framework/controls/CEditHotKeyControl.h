// CEditHotKeyControl: the hot-key box's edit: it captures key presses as a
// combination of modifiers (Ctrl 0x08, Alt 0x10, Shift 0x04, Win 0x01) and a
// Windows virtual-key code, and shows it as "Ctrl+", "Alt+", "Shift+",
// "Win+" and the key's English name. It swallows typed characters, the
// clipboard (its keys become combinations like any other) and the context
// menu. User-interface thread.
//
// Choices for this system:
// - Keys become virtual-key codes and names through the platform's one key
//   table, so the box shows the same names whatever the keyboard layout.
// - Tab and Shift+Tab still move the focus, and a refused Enter goes on to
//   the dialog (its default button), as a dialog's edit would leave them.
#pragma once

#include <WinTypes.h>

#include <QLineEdit>

#include <optional>

class CEditHotKeyControl : public QLineEdit {
public:
    static constexpr BYTE kCtrl = 0x08, kAlt = 0x10, kShift = 0x04, kWin = 0x01;

    explicit CEditHotKeyControl(QWidget* parent);

    BYTE modifiers() const { return m_modifiers; }
    WORD keyCode() const { return m_keyCode; }
    bool doubled() const { return m_doubled; }
    void setDoubled(bool doubled) { m_doubled = doubled; }
    // Modifiers given to a plain key that is not allowed alone.
    void setInitialState(BYTE modifiers) { m_initialState = modifiers; }
    // Modifiers ignored while they are held.
    void setLocked(BYTE modifiers) { m_locked = modifiers; }

    // Applies a combination as a key press does; the caret goes to the start
    // (atStart) or the end. False when it was refused (nothing changed).
    bool applyCombination(BYTE modifiers, WORD keyCode, bool atStart);
    // The text of a combination and the combination it stands for; none when
    // it is refused (a plain key that may not stand alone, without initial modifiers).
    std::optional<QString> compose(BYTE& modifiers, WORD& keyCode) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BYTE m_modifiers = 0;
    WORD m_keyCode = 0;
    BYTE m_initialState = 0;
    BYTE m_locked = 0;
    bool m_doubled = false;
};
