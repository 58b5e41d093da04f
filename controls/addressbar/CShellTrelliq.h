// CShellTrelliq: the object the main program makes ("Omnivell.ShellTrelliq"):
// it wraps an inner CTrelliqObject and, when the host offers INavigateSupport,
// puts a CTrelliqSupport between host and bar. UI thread.
#pragma once

#include "CTrelliqSupport.h"
#include "TrelliqInterfaces.h"

class CShellTrelliq : public CComObjectRoot,
                      public CComCoClass<CShellTrelliq, &CLSID_ShellTrelliq>,
                      public IDispatchImpl<ITrelliq>,
                      public IOleWindow,
                      public IPropertyCollection {
public:
    KV_DECLARE_REGISTRY("Omnivell.ShellTrelliq.1", "Omnivell.ShellTrelliq", "ShellTrelliq Class")

    BEGIN_COM_MAP(CShellTrelliq)
        COM_INTERFACE_ENTRY(ITrelliq)
        COM_INTERFACE_ENTRY2(IDispatch, ITrelliq)
        COM_INTERFACE_ENTRY(IOleWindow)
        COM_INTERFACE_ENTRY(IPropertyCollection)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    // ITrelliq: forwarded to the inner bar (E_FAIL without one).
    HRESULT UpdateComponentData() noexcept override;
    HRESULT CreateControl(HWND hWnd) noexcept override;
    HRESULT DestroyControl() noexcept override;
    // INavigateSupport site: a new support object for it (built before the old
    // one goes, so a failure keeps the working bar); ITrelliqSupport site: passed
    // on; anything else E_NOTIMPL.
    HRESULT Initialize(IUnknown* pUnkSite) noexcept override;
    HRESULT ActivateObject(tagEUIObjectType uiObjType) noexcept override;
    HRESULT get_flags(ULONG* ulFlags) noexcept override;
    HRESULT put_flags(ULONG ulFlags) noexcept override;
    // IOleWindow, IPropertyCollection: the inner bar's.
    HRESULT GetWindow(HWND* window) noexcept override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) noexcept override;
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;
    HRESULT GetProperty(BSTR name, VARIANT* value) noexcept override;
    HRESULT SetProperty(BSTR name, VARIANT value) noexcept override;

    ITrelliq* inner() const { return m_inner; }
    CTrelliqSupport* supportObject() const { return m_support; }
    bool isFileSystemMode() const { return m_isFileSystemMode; }

private:
    CComPtr<ITrelliq> m_inner;
    CComPtr<CComObject<CTrelliqSupport>> m_support;
    bool m_isFileSystemMode = false;
};
