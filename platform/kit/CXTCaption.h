// CXTCaption: the kit's caption window: a bar that shows a text (and an
// optional icon) in three colours of its owner's choosing, border, face and
// text, inside a border of a given width. The object owns its window, a
// child of the window it is created in; when that parent goes first Qt takes
// the window with it and the object reads as without window. Colours are
// COLORREF values and become QColor only when the bar paints.
// User-interface thread.
#pragma once

#include <ColorHLS.h>
#include <IconHandle.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

class KV_EXPORT CXTCaption {
public:
    CXTCaption() = default;
    ~CXTCaption(); // destroys the window when it still exists
    CXTCaption(const CXTCaption&) = delete;
    CXTCaption& operator=(const CXTCaption&) = delete;

    // Makes the window as a child of parent at rect with the text and the
    // caption style (recorded); false when it already has one.
    bool Create(QWidget* parent, const QString& text, DWORD captionStyle, const QRect& rect, UINT id);
    void DestroyWindow();

    void SetCaptionColors(COLORREF border, COLORREF face, COLORREF text);
    // The border width, the text's font, and optionally a new text and icon
    // (null keeps the present ones).
    void ModifyCaptionStyle(int borderSize, const QFont* font, const QString* text, HICON icon);
    // A new text and icon (null: none); the size does not change.
    void UpdateCaption(const QString& text, HICON icon);

    QWidget* GetWidget() const { return m_window; }
    QString GetCaptionText() const { return m_text; }
    DWORD GetCaptionStyle() const { return m_captionStyle; }
    UINT GetDlgCtrlID() const { return m_id; }
    COLORREF GetBorderColor() const { return m_border; }
    COLORREF GetFaceColor() const { return m_face; }
    COLORREF GetTextColor() const { return m_textColor; }
    int GetBorderSize() const { return m_borderSize; }

private:
    class CWindow;
    friend class CWindow;

    QPointer<QWidget> m_window;
    QString m_text;
    HICON m_icon = nullptr; // owned (a copy)
    std::optional<QFont> m_font; // none: the window's own
    DWORD m_captionStyle = 0;
    UINT m_id = 0;
    int m_borderSize = 0;
    COLORREF m_border = 0x808080, m_face = 0x808080, m_textColor = 0xFFFFFF;
};
