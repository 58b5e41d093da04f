// IDialogWindow: what the window control asks of the window it lives on:
// the dialog window of a dialog of its own, or the child window of a form.
// The C++ side of the dialog window's private messages. User-interface thread.
#pragma once

#include "PaneronForms.h"

#include <optional>

class IDialogWindow {
public:
    // Whether the window runs modally; nullopt for a form's child window
    // (which has no answer).
    virtual std::optional<bool> isModalDialog() const = 0;
    // Gives a dialog kept hidden before it was shown its taskbar entry back.
    virtual void restoreStyle() = 0;
    // Closes as the close box does, once the current call has returned.
    virtual void postCloseMessage() = 0;
    // Ends a modal run with the code (no OnOK or OnCancel).
    virtual void endModal(int code) = 0;
    virtual bool startWindowTimer(UINT timerId, int milliseconds) = 0;
    virtual void killWindowTimer(UINT timerId) = 0;
    // True for a form's child window (its size follows its content).
    virtual bool isChildWindow() const = 0;
    // Sets the outer window rectangle (frame included; a child window: its own rectangle).
    virtual void setWindowRect(int left, int top, int width, int height) = 0;
    // The outer window rectangle (screen pixels; a child window: in its parent).
    virtual void windowRect(int& left, int& top, int& width, int& height) const = 0;
    // The client area's size.
    virtual void clientSize(int& width, int& height) const = 0;
    // Hides (or shows) the size grip and other scroll-bar controls.
    virtual void showSizeGrips(bool show) = 0;
    // A nested modal dialog runs on this one's script (its destruction waits for it).
    virtual void beginNestedRun() = 0;
    virtual void endNestedRun() = 0;

protected:
    ~IDialogWindow() = default;
};

// How a dialog window hands itself to its window control (command id 100):
// a C++ call, never a pointer in a script-visible member.
KV_DEFINE_IID(IDRootControl, "5E0C8B3A-2F47-4D19-9B6E-3A71C2D5F804")
struct IDRootControl : IUnknown {
    virtual HRESULT AttachWindow(QWidget* window, IDialogWindow* dialog) = 0;

protected:
    ~IDRootControl() = default;
};

// Frame metrics of dialog windows, in pixels: the outer sizes the window
// control measures include them; the client area is the size less them.
namespace DialogFrame {
inline constexpr int kSizingFrame = 4;  // a resizable dialog's border
inline constexpr int kFixedFrame = 3;   // a fixed dialog's border
inline constexpr int kCaption = 19;     // the caption bar
inline constexpr int kGripWidth = 17;   // the size grip
inline constexpr int kGripHeight = 17;
inline int frame(bool resizable) { return resizable ? kSizingFrame : kFixedFrame; }
} // namespace DialogFrame
