// Fuzz entry point of item-id byte strings that reach the bar from outside:
// the host's current location and the lists a NavigateToPidl receiver reads.
// What the reader accepts must be a whole list inside the bytes, cut into
// segments, looked up and handed back byte for byte.
#include "CTrelliqSupport.h"
#include "TrelliqPidl.h"

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A host whose location is the fuzzed bytes and that records what it is sent.
class CFuzzHost : public CComObjectRoot, public INavigateSupport {
public:
    BEGIN_COM_MAP(CFuzzHost)
        COM_INTERFACE_ENTRY(INavigateSupport)
    END_COM_MAP()
    std::string m_location;
    std::string m_sent;
    HRESULT GetCurrentLocation(BSTR* location) noexcept override
    {
        *location = SysAllocStringByteLen(m_location.data(), UINT(m_location.size()));
        return S_OK;
    }
    HRESULT NavigateToPidl(BSTR pidl) noexcept override
    {
        CTrelliqPidl list;
        if (FAILED(trelliqPidlFromBytes(pidl, &list)))
            std::abort(); // the bar only ever sends lists it read whole
        m_sent.assign(reinterpret_cast<const char*>(pidl), SysStringByteLen(pidl));
        return S_OK;
    }
    HRESULT NavigateToPath(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT GetString(BSTR, BSTR*) noexcept override { return E_FAIL; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    CComBSTR bytes;
    bytes.Attach(SysAllocStringByteLen(reinterpret_cast<const char*>(data), UINT(size)));
    CTrelliqPidl list;
    const HRESULT read = trelliqPidlFromBytes(bytes, &list);
    if (SUCCEEDED(read) != bool(list) || (size == 0 && read != E_FAIL))
        std::abort();
    if (list) {
        // the list lies inside the bytes and starts with them
        const UINT listSize = trelliqPidlSize(list.get());
        if (listSize > size || std::memcmp(list.get(), data, listSize) != 0)
            std::abort();
        CComBSTR back;
        back.Attach(list.toBytes());
        if (back.ByteLength() != listSize)
            std::abort();
    }

    // the same bytes as the host's location
    CComObject<CFuzzHost>* host = nullptr;
    CComObject<CTrelliqSupport>* support = nullptr;
    if (FAILED(CComObject<CFuzzHost>::CreateInstance(&host)) ||
        FAILED(CComObject<CTrelliqSupport>::CreateInstance(&support)))
        std::abort();
    CComPtr<INavigateSupport> hostHolder(static_cast<INavigateSupport*>(host));
    CComPtr<ITrelliqSupport> supportHolder(static_cast<ITrelliqSupport*>(support));
    host->m_location.assign(reinterpret_cast<const char*>(data), size);
    support->setHost(hostHolder);
    for (bool isFileSystemMode : {false, true}) {
        support->setFileSystemMode(isFileSystemMode);
        const HRESULT refreshed = support->refreshLocation();
        if (refreshed != S_OK && refreshed != E_INVALIDARG)
            std::abort();
        support->Reset();
        if (!list && support->location() && size > 0)
            std::abort(); // refused bytes never become the location
        const LONG count = LONG(support->segments().size());
        for (LONG i = 0; i <= count; ++i) {
            CTrelliqPidl segment;
            CTrelliqPidl following;
            if (SUCCEEDED(support->lookupSegment(i, &segment, &following)) &&
                support->InvokeCommand(i) == S_OK && host->m_sent.size() != trelliqPidlSize(segment.get()))
                std::abort();
        }
        CComBSTR text;
        support->GetInfoText(UIT_ADDRESSEDIT, &text);
    }
    return 0;
}
