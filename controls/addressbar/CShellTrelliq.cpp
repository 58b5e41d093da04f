// CShellTrelliq: the inner bar, the shell support object between it and the
// host, and the forwarding of every member.
#include "CShellTrelliq.h"

#include "CTrelliqObject.h"

HRESULT CShellTrelliq::FinalConstruct()
{
    return KvCreateComObject<CTrelliqObject>(IID_ITrelliq, reinterpret_cast<void**>(&m_inner));
}

void CShellTrelliq::FinalRelease()
{
    // Only this object's references go here; whoever else holds the support or the inner bar keeps
    // it alive.
    m_support.Release();
    m_inner.Release();
}

HRESULT CShellTrelliq::UpdateComponentData() noexcept
{
    if (!m_inner)
        return E_FAIL;
    return KvComCall([&]() -> HRESULT {
        // The support is refreshed before the inner bar updates, so that the update can already
        // draw on the new location.
        if (m_support)
            m_support->refreshLocation(); // a failing host keeps the location shown
        return m_inner->UpdateComponentData();
    });
}

HRESULT CShellTrelliq::CreateControl(HWND hWnd) noexcept
{
    return m_inner ? m_inner->CreateControl(hWnd) : E_FAIL;
}

HRESULT CShellTrelliq::DestroyControl() noexcept { return m_inner ? m_inner->DestroyControl() : E_FAIL; }

HRESULT CShellTrelliq::Initialize(IUnknown* pUnkSite) noexcept
{
    if (!m_inner)
        return E_FAIL;
    if (!pUnkSite)
        return E_NOTIMPL;
    return KvComCall([&]() -> HRESULT {
        // INavigateSupport is asked for first, so a site that offers both interfaces is treated as
        // a host and gets a support object of its own.
        CComQIPtr<INavigateSupport> host(pUnkSite);
        if (host) {
            // the new support object is complete before the old one goes: a
            // failure here leaves the bar working with the support it had
            CComObject<CTrelliqSupport>* created = nullptr;
            HRESULT hr = CComObject<CTrelliqSupport>::CreateInstance(&created);
            if (FAILED(hr))
                return hr;
            // CreateInstance hands out an object without a reference. The smart pointer takes the
            // first one, so the early returns below release the object instead of leaking it.
            CComPtr<CComObject<CTrelliqSupport>> support(created);
            // put_flags may have run before there was any support, so the remembered mode is
            // carried over before the host is attached.
            support->setFileSystemMode(m_isFileSystemMode);
            // Whatever code setHost fails with, the caller sees E_POINTER.
            if (FAILED(support->setHost(host)))
                return E_POINTER;
            // m_support still holds the old object during this call, which is what makes the way
            // back below possible.
            hr = m_inner->Initialize(static_cast<ITrelliqSupport*>(support.p));
            if (FAILED(hr)) {
                // the inner bar let go of the old support: give it back
                if (m_support)
                    m_inner->Initialize(static_cast<ITrelliqSupport*>(m_support.p));
                return hr;
            }
            // Reached only after the inner bar accepted the new support; the assignment drops this
            // object's reference to the former one.
            m_support = support;
            return hr;
        }
        CComQIPtr<ITrelliqSupport> support(pUnkSite);
        if (support)
            return m_inner->Initialize(support);
        return E_NOTIMPL;
    });
}

HRESULT CShellTrelliq::ActivateObject(tagEUIObjectType uiObjType) noexcept
{
    return m_inner ? m_inner->ActivateObject(uiObjType) : E_FAIL;
}

HRESULT CShellTrelliq::get_flags(ULONG* ulFlags) noexcept { return m_inner ? m_inner->get_flags(ulFlags) : E_FAIL; }

HRESULT CShellTrelliq::put_flags(ULONG ulFlags) noexcept
{
    if (!m_inner)
        return E_FAIL;
    // The mode is remembered here for support objects made later, passed to the present one, and
    // still reaches the inner bar within the flags. Without an inner bar nothing is stored.
    m_isFileSystemMode = (ulFlags & kTrelliqFileSystemMode) != 0;
    if (m_support)
        m_support->setFileSystemMode(m_isFileSystemMode);
    return m_inner->put_flags(ulFlags);
}

HRESULT CShellTrelliq::GetWindow(HWND* window) noexcept
{
    if (!window)
        return E_POINTER;
    *window = 0;
    // The caller's handle is already zeroed, so it reads 0 when the inner bar is absent or has no
    // IOleWindow.
    CComQIPtr<IOleWindow> inner(m_inner.p);
    return inner ? inner->GetWindow(window) : E_FAIL;
}

HRESULT CShellTrelliq::ContextSensitiveHelp(BOOL enterMode) noexcept
{
    CComQIPtr<IOleWindow> inner(m_inner.p);
    return inner ? inner->ContextSensitiveHelp(enterMode) : E_FAIL;
}

// This and the next three IDispatch methods are served by the base class and not forwarded to the
// inner bar.
HRESULT CShellTrelliq::GetTypeInfoCount(UINT* count) noexcept
{
    return IDispatchImpl<ITrelliq>::GetTypeInfoCount(count);
}

HRESULT CShellTrelliq::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept
{
    return IDispatchImpl<ITrelliq>::GetTypeInfo(index, lcid, info);
}

HRESULT CShellTrelliq::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept
{
    return IDispatchImpl<ITrelliq>::GetIDsOfNames(riid, names, count, lcid, ids);
}

HRESULT CShellTrelliq::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* exception, UINT* argError) noexcept
{
    return IDispatchImpl<ITrelliq>::Invoke(id, riid, lcid, flags, params, result, exception, argError);
}

// A null inner bar and one without IPropertyCollection both end as a null pointer here, so both
// answer E_NOINTERFACE, unlike the E_FAIL of the other forwarders.
HRESULT CShellTrelliq::GetProperty(BSTR name, VARIANT* value) noexcept
{
    CComQIPtr<IPropertyCollection> inner(m_inner.p);
    return inner ? inner->GetProperty(name, value) : E_NOINTERFACE;
}

HRESULT CShellTrelliq::SetProperty(BSTR name, VARIANT value) noexcept
{
    CComQIPtr<IPropertyCollection> inner(m_inner.p);
    return inner ? inner->SetProperty(name, value) : E_NOINTERFACE;
}
