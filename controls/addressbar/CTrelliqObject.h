// CTrelliqObject: the address bar object ("Omnivell.Trelliq"): ITrelliq over its
// container window and whatever ITrelliqSupport it is given, IOleWindow for the
// window's handle and IPropertyCollection for "bkColor". UI thread.
#pragma once

#include "CTrelliqContainerWnd.h"
#include "TrelliqInterfaces.h"

// Puts a COM face on one embedded container window: nearly every call is passed to m_container,
// wrapped so that its outcome becomes an HRESULT. The usual order is Initialize with a site,
// put_flags, then CreateControl, since the flags choose the parts when the window is built. The
// support is held here and in the container as well, so Initialize and FinalRelease have to change
// both together. The object outlives its window: DestroyControl leaves the support and flags in
// place, and CreateControl can follow again.
class CTrelliqObject : public CComObjectRoot,
                       public CComCoClass<CTrelliqObject, &CLSID_TrelliqObject>,
                       public IDispatchImpl<ITrelliq>,
                       public IOleWindow,
                       public IPropertyCollection {
public:
    KV_DECLARE_REGISTRY("Omnivell.Trelliq.1", "Omnivell.Trelliq", "Trelliq Class")

    BEGIN_COM_MAP(CTrelliqObject)
        COM_INTERFACE_ENTRY(ITrelliq)
        COM_INTERFACE_ENTRY2(IDispatch, ITrelliq)
        COM_INTERFACE_ENTRY(IOleWindow)
        COM_INTERFACE_ENTRY(IPropertyCollection)
    END_COM_MAP()

    void FinalRelease();

    // ITrelliq
    HRESULT UpdateComponentData() noexcept override;
    HRESULT CreateControl(HWND hWnd) noexcept override;
    HRESULT DestroyControl() noexcept override;
    // Replaces the support even when it fails: a null site, or one without ITrelliqSupport, leaves
    // the bar with none and returns E_POINTER.
    HRESULT Initialize(IUnknown* pUnkSite) noexcept override;
    HRESULT ActivateObject(tagEUIObjectType uiObjType) noexcept override;
    HRESULT get_flags(ULONG* ulFlags) noexcept override;
    HRESULT put_flags(ULONG ulFlags) noexcept override;
    // IOleWindow
    HRESULT GetWindow(HWND* window) noexcept override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) noexcept override;
    // IPropertyCollection (through its table only: IDispatch is ITrelliq's)
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept override;
    // One override serves both ITrelliq and IPropertyCollection, so a dispatch call through either
    // table ends in ITrelliq's type information.
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;
    HRESULT GetProperty(BSTR name, VARIANT* value) noexcept override;
    HRESULT SetProperty(BSTR name, VARIANT value) noexcept override;

    CTrelliqContainerWnd& container() { return m_container; }
    ITrelliqSupport* support() const { return m_support; }

private:
    CTrelliqContainerWnd m_container;
    // Counted separately from the container's own reference; null until Initialize succeeds.
    CComPtr<ITrelliqSupport> m_support;
};
