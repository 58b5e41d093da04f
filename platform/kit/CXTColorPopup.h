// CXTColorPopup: the kit's colour popup: a frame that drops down below its
// picker with a default-colour button, a grid of colour cells and a
// more-colours button (the system colour dialog). A chosen colour goes to
// the picker, and the popup closes and deletes itself. A subclass may
// override Create to change the style or the buttons' texts after it.
// User-interface thread.
#pragma once

#include <ColorHLS.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QFrame>
#include <QRect>

class QPushButton;
class CXTColorPicker;

class KV_EXPORT CXTColorPopup : public QFrame {
public:
    // The popup's own style bit that its subclasses' callers ask for.
    static constexpr DWORD kDefaultColorButton = 0x1;

    CXTColorPopup();
    ~CXTColorPopup() override;

    // Opens below rect (in the picker's coordinates) with the current and
    // default colours; false without a picker window.
    virtual bool Create(const QRect& rect, CXTColorPicker* picker, DWORD style, COLORREF color,
                        COLORREF defaultColor);
    DWORD GetStyle() const { return m_style; }
    COLORREF GetColor() const { return m_color; }
    QPushButton* GetDefaultButton() const { return m_defaultButton; }
    QPushButton* GetMoreColorsButton() const { return m_moreButton; }
    // The standard colours the cells show, row by row.
    static const COLORREF* StandardColors(int* count);
    // Chooses a colour as a click on a cell does.
    void Choose(COLORREF color);

protected:
    void SetStyle(DWORD style) { m_style = style; }

private:
    CXTColorPicker* m_picker = nullptr; // not owned: the picker's window is this popup's parent
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_moreButton = nullptr;
    COLORREF m_color = 0;
    COLORREF m_defaultColor = 0;
    DWORD m_style = 0;
};
