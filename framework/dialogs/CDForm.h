// CDForm: the form control ("form", "Paneron.DForm"): embeds another
// definition with an engine of its own in a child window (CDFormDialog). The
// embedded window control becomes the form's only child, so the outer layout
// sees its size; Apply, Validate and Reset go to it. User-interface thread.
//
// Choices for this system:
// - Src (and Load's path) resolve below the outer engine's root path through
//   the path helpers; a name that climbs out of it, or an absolute name
//   outside it, is refused (E_ACCESSDENIED, logged).
// - The embedded window control is registered with the child window before
//   it is created, so its Create already sees that window.
#pragma once

#include "CDFormStateImpl.h"
#include "FormEvents.h"

#include <com/ComObject.h>

class CDFormDialog;

class CDForm : public CComObjectRoot, public CComCoClass<CDForm, &CLSID_DForm>, public CDFormStateImpl {
public:
    KV_DECLARE_REGISTRY("Paneron.DForm.1", "Paneron.DForm", "DForm Class")

    BEGIN_COM_MAP(CDForm)
    COM_INTERFACE_ENTRY(IDForm)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDForm();
    ~CDForm() override;
    HRESULT FinalConstruct();
    void FinalRelease();

    // ---- IDControl overrides
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT put_width(int value) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT put_height(int value) noexcept override;
    HRESULT SetRect(int left, int top, int right, int bottom) noexcept override;
    HRESULT SetSize(int width, int height) noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDForm (the stored state is CDFormStateImpl's)
    HRESULT get_Icon(BSTR*) noexcept override { return S_OK; }
    HRESULT put_Icon(BSTR) noexcept override { return S_OK; }
    HRESULT Close() noexcept override;
    HRESULT ShowDialog(BSTR, tagEDialogResult*) noexcept override { return S_OK; }
    HRESULT StartTimer(int msc) noexcept override;
    HRESULT StopTimer() noexcept override;
    HRESULT Load(BSTR path) noexcept override;
    HRESULT Apply() noexcept override;
    HRESULT Validate(VARIANT param, VARIANT_BOOL* bValidated) noexcept override;
    HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept override;
    HRESULT SetRootPath(BSTR rootPath) noexcept override;
    HRESULT Reset() noexcept override;
    HRESULT OnTimer() noexcept override { return FireScriptEvent(m_events.onTimer, {}); }
    HRESULT OnAfterLoad() noexcept override { return FireScriptEvent(m_events.onAfterLoad, {}); }
    HRESULT OnClosed() noexcept override { return FireScriptEvent(m_events.onClosed, {}); }
    HRESULT OnLoad() noexcept override { return FireScriptEvent(m_events.onLoad, {}); }
    HRESULT OnApply() noexcept override { return FireScriptEvent(m_events.onApply, {}); }
    HRESULT OnValidate(VARIANT param, VARIANT_BOOL* bValidated) noexcept override;
    HRESULT OnOK(VARIANT_BOOL* bCanClose) noexcept override { return KvFireAnswerEvent(*this, m_events.onOK, {}, bCanClose); }
    HRESULT OnCancel(VARIANT_BOOL* bCanClose) noexcept override { return KvFireAnswerEvent(*this, m_events.onCancel, {}, bCanClose); }
    HRESULT OnReset() noexcept override { return FireScriptEvent(m_events.onReset, {}); }
    HRESULT OnVisibleChanging(VARIANT_BOOL* bCanChange) noexcept override
    {
        return KvFireAnswerEvent(*this, m_events.onVisibleChanging, {}, bCanChange);
    }
    HRESULT OnVisibleChanged() noexcept override { return FireScriptEvent(m_events.onVisibleChanged, {}); }
    HRESULT get_AlwaysOnTop(VARIANT_BOOL*) noexcept override { return S_OK; }
    HRESULT put_AlwaysOnTop(VARIANT_BOOL) noexcept override { return S_OK; }
    HRESULT OnBeforeShow(VARIANT_BOOL* pVal) noexcept override { return KvFireAnswerEvent(*this, m_events.onBeforeShow, {}, pVal); }

    // The child window (tests).
    CDFormDialog* childDialog() const;

private:
    IDControl* _innerControl() const; // the embedded window control, null before Load
    CComPtr<IDForm> _innerForm() const;

    CComPtr<IDEngine> m_formEngine;
    bool m_created = false;        // Create made the child window's object ready
    QPointer<CDFormDialog> m_child; // owned (deleted with the form)
    QPointer<QWidget> m_parentWindow;
    CComBSTR m_rootPath;
    XmlNode m_descriptor;
    FormEventHandlers m_events;
};
