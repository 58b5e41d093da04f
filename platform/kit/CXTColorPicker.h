// CXTColorPicker: the kit's colour picker button: a push button showing its
// colour as a swatch (and its text when asked), that drops down a colour
// popup. Colours are COLORREF values; a value with the high byte 0x80 names
// a system colour by index (0x80000005 the window colour) and is read from
// the palette each time it is shown or asked for, so a theme change shows.
// ShowPopupWindow opens the popup through the virtual OnShowPopup, which a
// subclass replaces to make a popup of its own. What the popup chooses
// reaches the picker's notification callback as the code kColorChosen.
// The object owns its window, a child of the window it is created in.
// User-interface thread.
#pragma once

#include "CXTColorPopup.h"

#include <ColorHLS.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

#include <QAbstractButton>
class QWidget;

// A system colour (by its COLOR_ index) as a picker colour.
constexpr COLORREF KvSystemColor(int index) { return 0x80000000u | COLORREF(index & 0xFF); }
// The colour a picker colour stands for now (a system colour from the palette).
KV_EXPORT COLORREF KvResolveColor(COLORREF color);

class KV_EXPORT CXTColorPicker {
public:
    // The notification the picker sends when the popup chose a colour.
    static constexpr UINT kColorChosen = 10028;

    CXTColorPicker() = default;
    virtual ~CXTColorPicker(); // destroys the window when it still exists
    CXTColorPicker(const CXTColorPicker&) = delete;
    CXTColorPicker& operator=(const CXTColorPicker&) = delete;

    // Makes the button as a child of parent at rect; false when it already has one.
    bool Create(QWidget* parent, const QString& text, DWORD style, const QRect& rect, UINT id);
    void DestroyWindow();
    QAbstractButton* GetWidget() const { return m_button; }
    UINT GetDlgCtrlID() const { return m_id; }
    DWORD GetStyle() const { return m_style; }
    // Called with each notification code (kColorChosen).
    void SetNotify(std::function<void(UINT)> notify) { m_notify = std::move(notify); }

    // As set (a system colour stays one).
    COLORREF GetColor() const { return m_color; }
    COLORREF GetDefaultColor() const { return m_defaultColor; }
    void SetColor(COLORREF color);
    void SetDefaultColor(COLORREF color);
    void ShowText(bool show);
    bool IsTextShown() const { return m_showText; }
    // The popup style bits the picker gives its popup.
    DWORD GetPopupStyle() const { return m_popupStyle; }

    // Opens the popup (OnShowPopup); nothing without a window.
    void ShowPopupWindow();
    // The popup chose color: it becomes the picker's and the owner hears kColorChosen.
    void OnColorChosen(COLORREF color);
    // The open popup (null when none).
    CXTColorPopup* GetPopup() const { return m_popup; }

protected:
    // Makes and shows the kit's own popup below the button.
    virtual void OnShowPopup();
    void SetPopup(CXTColorPopup* popup) { m_popup = popup; }

private:
    class CButton;
    friend class CButton;

    QPointer<QAbstractButton> m_button;
    QPointer<CXTColorPopup> m_popup; // deletes itself when it closes
    std::function<void(UINT)> m_notify;
    COLORREF m_color = 0;
    COLORREF m_defaultColor = KvSystemColor(8); // the window text colour
    DWORD m_style = 0;
    DWORD m_popupStyle = 0x1; // the default-colour button
    UINT m_id = 0;
    bool m_showText = false;
};
