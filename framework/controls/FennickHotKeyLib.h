// FennickHotKeyLib: the hot-key box's script interface (IDHotKey); the ids
// are in FennickLib.h, which includes this header. Key codes are Windows
// virtual-key codes. User-interface thread.
#pragma once

#include "FennickLib.h"

// Declares the script side of a hot-key box as one abstract interface and its dispatch table. A
// key combination can be handled piece by piece, through the four modifier flags, KeyCode and
// Doubled, or set in one call with SetHotKey, which takes the same six values. SetOnTextChanged
// takes the handler object, and OnTextChanged is the event's own entry, callable from script as
// well.
struct IDHotKey : IDControl {
    virtual HRESULT OnTextChanged() = 0;
    virtual HRESULT SetOnTextChanged(IDispatch* method) = 0;
    virtual HRESULT get_Ctrl(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Ctrl(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Alt(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Alt(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Shift(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Shift(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Win(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Win(VARIANT_BOOL value) = 0;
    virtual HRESULT get_KeyCode(LONG* out) = 0;
    virtual HRESULT put_KeyCode(LONG value) = 0;
    virtual HRESULT get_Doubled(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Doubled(VARIANT_BOOL value) = 0;
    // The key code comes first, then five flags of the same type, so the compiler does not notice
    // two swapped flags.
    virtual HRESULT SetHotKey(LONG KeyCode, VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift,
                              VARIANT_BOOL bWin, VARIANT_BOOL bDoubleKey) = 0;
    virtual HRESULT SetInitState(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) = 0;
    // Takes the same four flags in the same order as SetInitState; only the name and id tell the
    // two calls apart.
    virtual HRESULT LockModifiers(VARIANT_BOOL bCtrl, VARIANT_BOOL bAlt, VARIANT_BOOL bShift, VARIANT_BOOL bWin) = 0;

protected:
    ~IDHotKey() = default;
};

// Ids do not follow the declaration order: Doubled has 0x3C, after the methods at 0x39 to 0x3B,
// and the properties start at 0x34. Check the whole table before giving out a new id.
KV_BEGIN_DISPATCH_TABLE(IDHotKey)
    KV_IDCONTROL_DISP_MEMBERS()
    KV_DISP_METHOD(0x65, "OnTextChanged", OnTextChanged)
    KV_DISP_METHOD(0xC9, "SetOnTextChanged", SetOnTextChanged)
    KV_DISP_PROPGET(0x34, "Ctrl", get_Ctrl)
    KV_DISP_PROPPUT(0x34, "Ctrl", put_Ctrl)
    KV_DISP_PROPGET(0x35, "Alt", get_Alt)
    KV_DISP_PROPPUT(0x35, "Alt", put_Alt)
    KV_DISP_PROPGET(0x36, "Shift", get_Shift)
    KV_DISP_PROPPUT(0x36, "Shift", put_Shift)
    KV_DISP_PROPGET(0x37, "Win", get_Win)
    KV_DISP_PROPPUT(0x37, "Win", put_Win)
    KV_DISP_PROPGET(0x38, "KeyCode", get_KeyCode)
    KV_DISP_PROPPUT(0x38, "KeyCode", put_KeyCode)
    KV_DISP_PROPGET(0x3C, "Doubled", get_Doubled)
    KV_DISP_PROPPUT(0x3C, "Doubled", put_Doubled)
    KV_DISP_METHOD(0x39, "SetHotKey", SetHotKey)
    KV_DISP_METHOD(0x3A, "SetInitState", SetInitState)
    KV_DISP_METHOD(0x3B, "LockModifiers", LockModifiers)
KV_END_DISPATCH_TABLE()
