// SimpleControlSupport: what the simple controls share: the window of a
// parent control, the common window settings, the dock rule of the auto-size
// flags, and the text measuring of the self-sizing controls. User-interface
// thread.
//
// Choices for this system:
// - A wrap width below 1 measures the text unwrapped (a zero-width wrap would
//   put every word on a line of its own).
#pragma once

#include "FennickSimpleLib.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class CDC;
class QWidget;

namespace KvSimple {

// The parent control's window; null without parent or window.
QWidget* parentWindowOf(IDControl* parent);

// Places the widget at the rectangle (negative values count as 0) and applies
// Visible and Enabled; focus only with takesFocus and TabStop.
void applyCommonBits(QWidget* widget, int left, int top, int width, int height, bool visible, bool enabled,
                     bool takesFocus, bool tabStop);

struct TextSize {
    int width = 0;
    int height = 0;
};

// The width (text advance plus one average character) and the height of a
// text in a font; 0 x 0 for an empty text.
TextSize measureText(const QFont& font, const QString& text);

// Measures a control's window text for its size: an empty text as "|",
// every "&" removed. perLine: line by line (the widest line, lines times the
// text's height; true only with more than one line); else wrapped at
// wrapWidth (true).
bool measureWindowText(TextSize& size, const QFont& font, QString text, bool perLine, int wrapWidth);

// After a new text: the control's height and width computed again along its
// auto axes; when either is set, `packed` (the control itself or its parent)
// is packed and its window redrawn.
void refitToText(IDControl* control, bool autoWidth, bool autoHeight, IDControl* packed);

// The stored width or height of a check box or radio button after a size
// request: with the window and the auto flag (or a stored value below 1) the
// text measured beside the 17-pixel box; otherwise unchanged.
void sizeOptionWidth(const QWidget* window, const QString& text, bool autoWidth, int& width);
void sizeOptionHeight(const QWidget* window, const QString& text, bool autoWidth, bool autoHeight, int width,
                      int& height);

// The path of name below the engine's root folder's "Resources" folder (one
// leading "/" of name skipped) when a file or folder of that path exists;
// none without a root path or for an empty name.
std::optional<std::string> resolveResourcePath(IDEngine* engine, const std::string& name);

// A device context lent to a control's drawing members for one call: the
// token the members take as their dc argument, released with this object.
class DeviceContextToken {
public:
    explicit DeviceContextToken(CDC& dc);
    ~DeviceContextToken();
    DeviceContextToken(const DeviceContextToken&) = delete;
    DeviceContextToken& operator=(const DeviceContextToken&) = delete;
    LONG_PTR token() const { return LONG_PTR(m_token); }

private:
    std::uint32_t m_token;
};

} // namespace KvSimple
