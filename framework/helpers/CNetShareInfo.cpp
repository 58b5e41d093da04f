// CNetShareInfo: the share record and the process-wide table of type names.
#include "CNetShareInfo.h"

#include "NetShares.h"

namespace {

HRESULT copyText(const CComBSTR& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.m_str ? text.m_str : u"", text.Length());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT copyBool(bool value, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The one table of type names of the process (made on first use through the
// first asking share's loader). Kept until the process ends and deliberately
// never released: its module stays loaded, and releasing it from a static
// destructor at exit would run after that module's own statics are gone.
IDispatch*& s_typeNames()
{
    static IDispatch* s_table = nullptr;
    return s_table;
}

} // namespace

HRESULT CNetShareInfo::s_create(const NetShareRecord& record, IObjectLoader* loader, INetShareInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    CComObject<CNetShareInfo>* object = nullptr;
    const HRESULT hr = CComObject<CNetShareInfo>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    object->init(record);
    object->m_loader = loader;
    return object->QueryInterface(IID_INetShareInfo, reinterpret_cast<void**>(info));
}

void CNetShareInfo::init(const NetShareRecord& record)
{
    m_name = CComBSTR(record.name.c_str());
    m_type = record.type & ~(kShareSpecialBit | kShareTemporaryBit);
    m_localPath = CComBSTR(record.path.c_str());
    m_isSpecial = (record.type & kShareSpecialBit) != 0;
    m_isTemporary = (record.type & kShareTemporaryBit) != 0;
}

HRESULT CNetShareInfo::get_name(BSTR* name) noexcept { return KvComCall([&] { return copyText(m_name, name); }); }

HRESULT CNetShareInfo::get_type(ULONG* type) noexcept
{
    if (!type)
        return E_POINTER;
    *type = m_type;
    return S_OK;
}

HRESULT CNetShareInfo::get_maxUsers(ULONG* count) noexcept { return count ? E_NOTIMPL : E_POINTER; }
HRESULT CNetShareInfo::get_users(ULONG* count) noexcept { return count ? E_NOTIMPL : E_POINTER; }
HRESULT CNetShareInfo::get_localPath(BSTR* path) noexcept
{
    return KvComCall([&] { return copyText(m_localPath, path); });
}
HRESULT CNetShareInfo::get_isSpecial(VARIANT_BOOL* special) noexcept
{
    return KvComCall([&] { return copyBool(m_isSpecial, special); });
}
HRESULT CNetShareInfo::get_isTemporary(VARIANT_BOOL* temporary) noexcept
{
    return KvComCall([&] { return copyBool(m_isTemporary, temporary); });
}

HRESULT CNetShareInfo::get_types(IDispatch** table) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!table)
            return E_POINTER;
        *table = nullptr;
        IDispatch*& names = s_typeNames();
        if (!names) {
            CComPtr<IWendiroHashTable> made;
            if (!m_loader || FAILED(createHashTable(m_loader, &made)))
                return E_FAIL; // the next call tries again
            const struct {
                const char16_t* name;
                LONG type;
            } kTypes[] = {{u"folder", LONG(kShareTypeFolder)},
                          {u"printer", LONG(kShareTypePrinter)},
                          {u"device", LONG(kShareTypeDevice)},
                          {u"ipc", LONG(kShareTypeIpc)}};
            for (const auto& entry : kTypes) {
                CComVariant value(entry.type);
                if (FAILED(made->Add(CComBSTR(entry.name), value)))
                    return E_FAIL;
            }
            if (FAILED(made.QueryInterface(&names)))
                return E_FAIL;
        }
        *table = names;
        names->AddRef();
        return S_OK;
    });
}
