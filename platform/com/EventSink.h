// CKvEventSink: the dispatch sink a host advises on a control's event
// interface. Each event goes to the handler while one is set; the host clears
// it before its window goes, so a late event reaches nobody. The connection
// points take a sink that answers IDispatch for any event interface.
#pragma once

#include "ComObject.h"

#include <functional>
#include <utility>

class CKvEventSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CKvEventSink)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The event's id and its arguments as Invoke has them (last first).
    using CHandler = std::function<void(DISPID id, VARIANT* arguments, UINT count)>;

    void setHandler(CHandler handler) { m_handler = std::move(handler); }

    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) noexcept override
    {
        try {
            if (m_handler)
                m_handler(id, params ? params->rgvarg : nullptr, params ? params->cArgs : 0);
        } catch (...) {
        }
        return S_OK; // whatever the host made of it, the control goes on
    }

private:
    CHandler m_handler;
};
