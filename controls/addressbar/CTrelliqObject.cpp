// CTrelliqObject: ITrelliq, IOleWindow and IPropertyCollection over the container window.
#include "CTrelliqObject.h"

#include <QChar>

namespace {

// Compares the whole name with case folded, one UTF-16 unit at a time. The sizes are compared
// first, so the index stays inside both strings: "BKCOLOR" matches, while "bkColor2" with its 8
// units against 7 fails before the loop.
bool isBackgroundColorName(BSTR name)
{
    static constexpr std::u16string_view kName = u"bkColor";
    const std::u16string_view given = KvBstrView(name);
    if (given.size() != kName.size())
        return false;
    for (std::size_t i = 0; i < given.size(); ++i)
        if (QChar(given[i]).toCaseFolded() != QChar(kName[i]).toCaseFolded())
            return false;
    return true;
}

} // namespace

void CTrelliqObject::FinalRelease()
{
    // the window and its parts let go of the support before the window goes
    m_container.setSupport(nullptr);
    m_support.Release();
    // Has no effect on a window that already went with its host.
    DestroyControl();
}

HRESULT CTrelliqObject::UpdateComponentData() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_container.update();
        return S_OK;
    });
}

HRESULT CTrelliqObject::CreateControl(HWND hWnd) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // An existing window is kept and hWnd is then ignored, so a second call amounts to an
        // update. The result of create is not passed on: with an unknown parent the call still
        // returns S_OK, and GetWindow is what tells the caller that there is no window.
        if (!m_container.exists())
            m_container.create(hWnd);
        m_container.update();
        return S_OK;
    });
}

HRESULT CTrelliqObject::DestroyControl() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_container.destroy();
        return S_OK;
    });
}

HRESULT CTrelliqObject::Initialize(IUnknown* pUnkSite) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The old reference goes first because QueryInterface writes a raw pointer straight into
        // m_support; one still held there would be overwritten without its Release.
        m_support.Release();
        if (pUnkSite)
            pUnkSite->QueryInterface(IID_ITrelliqSupport, reinterpret_cast<void**>(&m_support));
        // Passed on even when null, so that the container does not go on using the previous
        // support after a site without ITrelliqSupport, or no site, was given.
        m_container.setSupport(m_support);
        return m_support ? S_OK : E_POINTER;
    });
}

HRESULT CTrelliqObject::ActivateObject(tagEUIObjectType uiObjType) noexcept
{
    return KvComCall([&]() -> HRESULT {
        switch (uiObjType) {
        case UIT_DRIVESBUTTON:
            // S_OK says that the request was passed on, not that a menu appeared: without support
            // or with flag 1 the container does nothing.
            m_container.openDrivesMenu();
            return S_OK;
        case UIT_ADDRESSEDIT:
            m_container.setEditMode(true);
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    });
}

HRESULT CTrelliqObject::get_flags(ULONG* ulFlags) noexcept
{
    if (!ulFlags)
        return E_POINTER;
    *ulFlags = m_container.flags();
    return S_OK;
}

HRESULT CTrelliqObject::put_flags(ULONG ulFlags) noexcept
{
    // Stored without touching the window. The flags decide which parts are built during create, so
    // they have to be set before CreateControl to shape the bar.
    m_container.setFlags(ulFlags);
    return S_OK;
}

HRESULT CTrelliqObject::GetWindow(HWND* window) noexcept
{
    if (!window)
        return E_POINTER;
    *window = m_container.windowHandle();
    return *window ? S_OK : E_FAIL;
}

HRESULT CTrelliqObject::ContextSensitiveHelp(BOOL) noexcept { return E_NOTIMPL; }

HRESULT CTrelliqObject::GetTypeInfoCount(UINT* count) noexcept
{
    return IDispatchImpl<ITrelliq>::GetTypeInfoCount(count);
}

HRESULT CTrelliqObject::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept
{
    return IDispatchImpl<ITrelliq>::GetTypeInfo(index, lcid, info);
}

HRESULT CTrelliqObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept
{
    return IDispatchImpl<ITrelliq>::GetIDsOfNames(riid, names, count, lcid, ids);
}

HRESULT CTrelliqObject::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* argError) noexcept
{
    return IDispatchImpl<ITrelliq>::Invoke(id, riid, lcid, flags, params, result, exception, argError);
}

HRESULT CTrelliqObject::GetProperty(BSTR name, VARIANT* value) noexcept
{
    if (!name || !value)
        return E_INVALIDARG;
    // the caller's VARIANT may hold anything: it is set up before it is written
    VariantInit(value);
    if (!isBackgroundColorName(name))
        return E_NOTIMPL;
    // The colour travels as a signed 32-bit number with the same bits, so pure red, COLORREF
    // 0x000000FF, reads as 255. For another name the caller gets VT_EMPTY from the VariantInit
    // above.
    value->vt = VT_I4;
    value->lVal = LONG(m_container.backgroundColor());
    return S_OK;
}

HRESULT CTrelliqObject::SetProperty(BSTR name, VARIANT value) noexcept
{
    if (!name)
        return E_INVALIDARG;
    if (!isBackgroundColorName(name))
        return E_NOTIMPL;
    // No conversion is tried: a VT_UI4 or a numeric string is refused, and the colour stays as it
    // was.
    if (value.vt != VT_I4)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        m_container.setBackgroundColor(COLORREF(value.lVal));
        return S_OK;
    });
}
