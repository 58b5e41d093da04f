// CNavigateSupport: locations as item-id byte strings, navigation requests, texts.
#include "CNavigateSupport.h"

#include <shared/OmnivellPidl.h>
#include <framework/loader/IObjectLoader.h>
#include <shell/ShellPaths.h>

#include <sys/stat.h>

void CNavigateSupport::setCallbacks(CBaseTranslateInterface* translator, ITrelliqCallback* callback)
{
    m_translator = translator;
    m_callback = callback;
}

HRESULT CNavigateSupport::createAddressBar(CComPtr<ITrelliq>& bar)
{
    return KvComCall([&]() -> HRESULT {
        CComPtr<IObjectLoader> loader;
        // The loader, the object and the bar are each tested twice, since a call can report
        // success and still leave the pointer null; that case becomes E_FAIL.
        HRESULT hr = CoCreateInstance(CLSID_ObjectLoader, nullptr, CLSCTX_ALL, IID_IObjectLoader,
                                      reinterpret_cast<void**>(&loader));
        if (FAILED(hr) || !loader)
            return FAILED(hr) ? hr : E_FAIL;
        CComPtr<IDispatch> object;
        hr = loader->CreateObject(CComBSTR("Trelliq"), CComBSTR("Omnivell.ShellTrelliq"), &object);
        if (FAILED(hr) || !object)
            return FAILED(hr) ? hr : E_FAIL;
        CComPtr<ITrelliq> made;
        hr = object->QueryInterface(IID_ITrelliq, reinterpret_cast<void**>(&made));
        if (FAILED(hr) || !made)
            return FAILED(hr) ? hr : E_FAIL;
        // The caller's pointer is set before Initialize runs, so after a failure there it is not
        // null; the returned code tells whether the bar is usable.
        bar = made;
        // The mode is set before Initialize, so the bar already has it when it receives this
        // service.
        bar->put_flags(kTrelliqFileSystemMode);
        hr = bar->Initialize(static_cast<INavigateSupport*>(this));
        if (SUCCEEDED(hr))
            bar->UpdateComponentData();
        return hr;
    });
}

HRESULT CNavigateSupport::GetCurrentLocation(BSTR* location) noexcept
{
    if (!location)
        return E_POINTER;
    *location = nullptr;
    return KvComCall([&]() -> HRESULT {
        const CPidlHolder list = pidlFromDisplayName(m_currentLocation.str());
        // An item-id list holds zero bytes inside, so it is copied by its byte length and not as
        // text. When no list can be made for the location, the answer is S_OK with a null string.
        if (list)
            *location = SysAllocStringByteLen(reinterpret_cast<const char*>(list.get()), UINT(pidlSize(list.get())));
        return S_OK;
    });
}

HRESULT CNavigateSupport::NavigateToPidl(BSTR pidl) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // SysStringByteLen gives 0 for a null string, so null and empty requests both end here.
        if (SysStringByteLen(pidl) == 0)
            return E_FAIL;
        // the bytes come from another library: checked before they are read as a list
        const CPidlHolder list = pidlFromBytes(pidl);
        if (!list)
            return E_FAIL;
        const std::optional<std::string> path = KvPathFromPidl(list.get());
        if (!path)
            return E_FAIL; // the computer and other virtual folders: nothing to show
        _notifyNavigate(CString(path->c_str()));
        return S_OK;
    });
}

HRESULT CNavigateSupport::NavigateToPath(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path)
            return E_FAIL;
        const std::string text = KvBstrToUtf8(path);
        struct stat info {};
        // stat follows links, so a link to a folder is accepted, while a file or a missing path is
        // refused before the frame hears of it.
        if (text.empty() || ::stat(text.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return E_FAIL;
        _notifyNavigate(CString(text.c_str()));
        return S_OK;
    });
}

HRESULT CNavigateSupport::GetString(BSTR key, BSTR* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    if (!m_translator)
        return E_FAIL;
    return KvComCall([&]() -> HRESULT {
        // A null key is looked up as the empty text.
        const CString text = m_translator->translate(CString(key ? KvBstrToUtf8(key).c_str() : ""));
        *value = KvBstrFromUtf8(text.str());
        return S_OK;
    });
}

void CNavigateSupport::_notifyNavigate(const CString& path)
{
    // With no callback set the request is dropped, yet the Navigate methods still return S_OK.
    if (m_callback)
        m_callback->onNavigate(path);
}
