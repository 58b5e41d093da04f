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

#include "FormEvents.h"
#include "IDialogWindow.h"
#include "PaneronForms.h"

#include <com/ComObject.h>
#include <shared/IDControlImpl.h>

class CDWindow : public CComObjectRoot,
                 public CComCoClass<CDWindow, &CLSID_DWindow>,
                 public IDControlImpl<IDForm>,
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

    // ---- IDForm
    HRESULT get_AcceptButtonName(BSTR* out) noexcept override;
    HRESULT put_AcceptButtonName(BSTR value) noexcept override;
    HRESULT get_CancelButtonName(BSTR* out) noexcept override;
    HRESULT put_CancelButtonName(BSTR value) noexcept override;
    HRESULT get_DialogResult(tagEDialogResult* out) noexcept override;
    HRESULT put_DialogResult(tagEDialogResult value) noexcept override;
    HRESULT get_Icon(BSTR* out) noexcept override;
    HRESULT put_Icon(BSTR value) noexcept override;
    HRESULT get_StartPosition(tagEStartPosition* out) noexcept override;
    HRESULT put_StartPosition(tagEStartPosition value) noexcept override;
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
    HRESULT get_HideSizeGrip(VARIANT_BOOL* out) noexcept override;
    HRESULT put_HideSizeGrip(VARIANT_BOOL value) noexcept override;
    HRESULT OnBeforeShow(VARIANT_BOOL* pVal) noexcept override;
    HRESULT get_UseAssocIcon(VARIANT_BOOL* out) noexcept override;
    HRESULT put_UseAssocIcon(VARIANT_BOOL value) noexcept override;
    HRESULT get_customFocus(VARIANT_BOOL* out) noexcept override;
    HRESULT put_customFocus(VARIANT_BOOL value) noexcept override;

private:
    struct Totals {
        int right = 0, bottom = 0, width = 0, height = 0;
    };
    void _measureDocked(std::size_t& index, Totals& totals);
    void _layOut(VARIANT_BOOL bResize);

    IDialogWindow* m_dialog = nullptr; // the window this control lives on (set with m_window)
    VARIANT_BOOL m_hideSizeGrip = VARIANT_FALSE;
    tagEDialogResult m_dialogResult = ResUnknown;
    tagEStartPosition m_startPosition = WindowsDefaultLocation;
    CComBSTR m_acceptButtonName;
    CComBSTR m_cancelButtonName;
    CComBSTR m_icon;
    VARIANT_BOOL m_useAssocIcon = VARIANT_FALSE;
    VARIANT_BOOL m_customFocus = VARIANT_FALSE;
    bool m_heightUnset = false;
    FormEventHandlers m_events;
};
