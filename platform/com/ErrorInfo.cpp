// The thread's error slot and the error object. The slot holds one reference;
// GetErrorInfo moves it out (a second call answers S_FALSE), so an error is read once.
#include "ErrorInfo.h"
#include "ComObject.h"
#include "ComRuntime.h"

#include <string>

namespace {

// Keeps one error object per thread and turns it into the forms callers need. One object serves
// both the writing and the reading interface over the same fields: AtlReportError fills it through
// ICreateErrorInfo, then stores its IErrorInfo side in the thread's slot. KvFillExcepInfo later
// takes it out of the slot and copies its texts into an EXCEPINFO. Reporting and reading must
// therefore happen on the same thread.
class CErrorInfo : public CComObjectRoot, public IErrorInfo, public ICreateErrorInfo {
public:
    BEGIN_COM_MAP(CErrorInfo)
    COM_INTERFACE_ENTRY(IErrorInfo)
    COM_INTERFACE_ENTRY(ICreateErrorInfo)
    END_COM_MAP()

    HRESULT GetGUID(GUID* guid) noexcept override
    {
        if (!guid)
            return E_INVALIDARG;
        *guid = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) noexcept override { return m_source.CopyTo(source); }
    HRESULT GetDescription(BSTR* description) noexcept override { return m_description.CopyTo(description); }
    HRESULT GetHelpFile(BSTR* helpFile) noexcept override { return m_helpFile.CopyTo(helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) noexcept override
    {
        if (!helpContext)
            return E_INVALIDARG;
        *helpContext = m_helpContext;
        return S_OK;
    }
    HRESULT SetGUID(REFGUID guid) noexcept override
    {
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) noexcept override { return s_set(m_source, source); }
    HRESULT SetDescription(LPOLESTR description) noexcept override { return s_set(m_description, description); }
    HRESULT SetHelpFile(LPOLESTR helpFile) noexcept override { return s_set(m_helpFile, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) noexcept override
    {
        m_helpContext = helpContext;
        return S_OK;
    }

private:
    static HRESULT s_set(CComBSTR& target, LPOLESTR text)
    {
        target = text;
        // A null string after assigning real text means the allocation failed; a null text is
        // allowed and simply leaves the field empty.
        return (target.m_str || !text) ? S_OK : E_OUTOFMEMORY;
    }

    GUID m_guid = GUID_NULL;
    CComBSTR m_source;
    CComBSTR m_description;
    CComBSTR m_helpFile;
    DWORD m_helpContext = 0;
};

// The calling thread's error object (owned here; released when the thread ends).
CComPtr<IErrorInfo>& s_threadErrorInfo()
{
    thread_local CComPtr<IErrorInfo> s_info;
    return s_info;
}

} // namespace

HRESULT SetErrorInfo(ULONG, IErrorInfo* info)
{
    // The assignment releases the previous error and adds a reference to the new one; null just
    // empties the slot.
    s_threadErrorInfo() = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = s_threadErrorInfo().Detach();
    return *info ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    return KvCreateComObject<CErrorInfo>(IID_ICreateErrorInfo, reinterpret_cast<void**>(info));
}

// Failures while building the error are not reported: the caller gets back its own hr in every
// case.
HRESULT AtlReportError(REFCLSID clsid, LPCOLESTR description, REFIID iid, HRESULT hr)
{
    CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
        return hr;
    create->SetGUID(iid);
    create->SetDescription(const_cast<LPOLESTR>(description));
    LPOLESTR progId = nullptr;
    // A class without a ProgID leaves the source unset. The text comes in task memory, and
    // SetSource has made its own copy by the time it is freed.
    if (clsid != CLSID_NULL && SUCCEEDED(ProgIDFromCLSID(clsid, &progId))) {
        create->SetSource(progId);
        CoTaskMemFree(progId);
    }
    // The slot takes IErrorInfo, so the object is asked for its other interface. Once both local
    // pointers are gone, the slot's reference keeps it alive.
    CComQIPtr<IErrorInfo> info(create.p);
    SetErrorInfo(0, info);
    return hr;
}

HRESULT AtlReportError(REFCLSID clsid, const char* description, REFIID iid, HRESULT hr)
{
    const CComBSTR text(description ? description : "");
    return AtlReportError(clsid, static_cast<LPCOLESTR>(text.m_str ? text.m_str : u""), iid, hr);
}

// The structure must be initialised, at least to zeros, since its three string pointers are freed
// as they stand; null strings are fine. Zeroing afterwards makes a second call harmless.
void KvClearExcepInfo(EXCEPINFO* exception)
{
    if (!exception)
        return;
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
    *exception = EXCEPINFO{};
}

void KvFillExcepInfo(EXCEPINFO* exception, HRESULT hr)
{
    if (!exception)
        return;
    // Frees strings left from an earlier use before they are overwritten, so the precondition of
    // KvClearExcepInfo holds here too.
    KvClearExcepInfo(exception);
    exception->scode = hr;
    CComPtr<IErrorInfo> info;
    // This empties the thread's slot. The strings copied below belong to the EXCEPINFO, and
    // KvClearExcepInfo frees them.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        info->GetHelpFile(&exception->bstrHelpFile);
        info->GetHelpContext(&exception->dwHelpContext);
    }
    // Covers both a thread without error information and an error object that gave no description.
    if (!exception->bstrDescription)
        exception->bstrDescription = KvBstrFromUtf8(win32ErrorMessage(DWORD(hr)));
}
