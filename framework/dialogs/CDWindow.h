// CDWindow: the window control, the outermost control of every definition
// ("window", the dialog/Form element). Its window is the dialog window that
// hosts the definition (a dialog of its own, or a form's child window); its
// IDForm is what a script sees as the dialog: accept and cancel names, the
// result, start position, icon, timers, nested modal dialogs,
// Apply/Validate/Reset and the life-cycle events. It lays the top-level
// controls out by their docks and measures the window the content needs.
// User-interface thread.
//
// Choices for this system:
// - The dialog window attaches itself through IDRootControl when it
//   registers the control as number 100 (a C++ call).
// - Frame sizes come from the DialogFrame table; ShowInTaskbar false marks
//   the window a tool window.
// - A nested ShowDialog's window is owned by this dialog's window, which
//   waits for it before it goes.
#pragma once

#include "CDFormStateImpl.h"
#include "FormEvents.h"
#include "IDialogWindow.h"

#include <com/ComObject.h>

class CDWindow : public CComObjectRoot,
                 public CComCoClass<CDWindow, &CLSID_DWindow>,
                 public CDFormStateImpl,
                 public IDRootControl {
public:
    BEGIN_COM_MAP(CDWindow)
    COM_INTERFACE_ENTRY(IDForm)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IDRootControl)
    END_COM_MAP()

    CDWindow();
    ~CDWindow() override;

    // ---- IDRootControl
    HRESULT AttachWindow(QWidget* window, IDialogWindow* dialog) noexcept override;

    // ---- IDControl overrides
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT put_visible(VARIANT_BOOL value) noexcept override;
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT SetRect(int left, int top, int right, int bottom) noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDForm (the stored state is CDFormStateImpl's; these setters also update the window)
    HRESULT get_Icon(BSTR* out) noexcept override;
    HRESULT put_Icon(BSTR value) noexcept override;
    HRESULT Close() noexcept override;
    HRESULT ShowDialog(BSTR path, tagEDialogResult* result) noexcept override;
    HRESULT StartTimer(int msc) noexcept override;
    HRESULT StopTimer() noexcept override;
    HRESULT Load(BSTR path) noexcept override;
    HRESULT Apply() noexcept override;
    HRESULT Validate(VARIANT param, VARIANT_BOOL* bValidated) noexcept override;
    HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept override;
    HRESULT SetRootPath(BSTR rootPath) noexcept override;
    HRESULT Reset() noexcept override;
    HRESULT OnTimer() noexcept override;
    HRESULT OnAfterLoad() noexcept override;
    HRESULT OnClosed() noexcept override;
    HRESULT OnLoad() noexcept override;
    HRESULT OnApply() noexcept override;
    HRESULT OnValidate(VARIANT param, VARIANT_BOOL* bValidated) noexcept override;
    HRESULT OnOK(VARIANT_BOOL* bCanClose) noexcept override;
    HRESULT OnCancel(VARIANT_BOOL* bCanClose) noexcept override;
    HRESULT OnReset() noexcept override;
    HRESULT OnVisibleChanging(VARIANT_BOOL* bCanChange) noexcept override;
    HRESULT OnVisibleChanged() noexcept override;
    HRESULT get_AlwaysOnTop(VARIANT_BOOL* out) noexcept override;
    HRESULT put_AlwaysOnTop(VARIANT_BOOL value) noexcept override;
    HRESULT put_HideSizeGrip(VARIANT_BOOL value) noexcept override;
    HRESULT OnBeforeShow(VARIANT_BOOL* pVal) noexcept override;
    HRESULT put_UseAssocIcon(VARIANT_BOOL value) noexcept override;

private:
    struct Totals {
        int right = 0, bottom = 0, width = 0, height = 0;
    };
    void _measureDocked(std::size_t& index, Totals& totals);
    void _layOut(VARIANT_BOOL bResize);

    IDialogWindow* m_dialog = nullptr; // the window this control lives on (set with m_window)
    CComBSTR m_icon;
    bool m_heightUnset = false;
    FormEventHandlers m_events;
};
