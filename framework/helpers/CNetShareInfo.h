// CNetShareInfo: a network share record for scripts (INetShareInfo), made
// only by the share listing. Holds the loader of the service that made it, for
// the table of type names. Apartment-threaded.
#pragma once

#include "INetShareInfo.h"

#include <framework/loader/IObjectLoader.h>

class CNetShareInfo : public CComObjectRoot, public IDispatchImpl<INetShareInfo> {
public:
    BEGIN_COM_MAP(CNetShareInfo)
    COM_INTERFACE_ENTRY(INetShareInfo)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT s_create(const NetShareRecord& record, IObjectLoader* loader, INetShareInfo** info);
    void init(const NetShareRecord& record);

    HRESULT get_name(BSTR* name) noexcept override;
    HRESULT get_type(ULONG* type) noexcept override;
    HRESULT get_maxUsers(ULONG* count) noexcept override;
    HRESULT get_users(ULONG* count) noexcept override;
    HRESULT get_localPath(BSTR* path) noexcept override;
    HRESULT get_types(IDispatch** table) noexcept override;
    HRESULT get_isSpecial(VARIANT_BOOL* special) noexcept override;
    HRESULT get_isTemporary(VARIANT_BOOL* temporary) noexcept override;

private:
    CComBSTR m_name{u""};
    ULONG m_type = ULONG(-1);
    CComBSTR m_localPath{u""};
    bool m_isSpecial = false;
    bool m_isTemporary = false;
    CComPtr<IObjectLoader> m_loader;
};
