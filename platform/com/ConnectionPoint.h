// ConnectionPoint: event sources. A source object derives from
// IConnectionPointContainerImpl<&DIID_Events, ...>, one connection point per
// listed interface (the first is the default source interface that
// IProvideClassInfo2::GetGUID names, so script handlers bind by event name), and
// fires with FireEvent: synchronously, to every sink in connection order.
// User-interface thread only.
#pragma once

#include "ComPtr.h"
#include "DispatchTable.h"

#include <array>
#include <initializer_list>
#include <vector>

// A connection point that lives inside its container object and shares its
// reference count (a client holding the point keeps the container alive).
class KV_EXPORT CKvConnectionPoint final : public IConnectionPoint {
public:
    CKvConnectionPoint(IConnectionPointContainer* container, REFIID iid) : m_container(container), m_iid(iid) {}
    ~CKvConnectionPoint() = default;
    CKvConnectionPoint(const CKvConnectionPoint&) = delete;
    CKvConnectionPoint& operator=(const CKvConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) noexcept override;
    ULONG AddRef() noexcept override { return m_container->AddRef(); }
    ULONG Release() noexcept override { return m_container->Release(); }
    HRESULT GetConnectionInterface(IID* iid) noexcept override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
    // The sink is asked for the event interface, else for IDispatch; CONNECT_E_CANNOTCONNECT without either.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) noexcept override;
    HRESULT Unadvise(DWORD cookie) noexcept override;
    HRESULT EnumConnections(IEnumConnections** connections) noexcept override;

    REFIID iid() const { return m_iid; }
    std::size_t sinkCount() const { return m_sinks.size(); }
    // Invokes `id` (DISPATCH_METHOD) on every sink, in connection order; `args`
    // in declaration order (reversed into rgvarg here). Sinks connected or
    // disconnected by a handler take effect from the next event. Sink failures
    // do not stop the delivery; S_OK.
    HRESULT Fire(DISPID id, const VARIANT* args, unsigned count);

private:
    struct Sink {
        DWORD cookie;
        CComPtr<IUnknown> object;
        CComPtr<IDispatch> dispatch;
    };
    IConnectionPointContainer* m_container; // not counted: this point is part of it
    IID m_iid;
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 1;
};

KV_EXPORT HRESULT KvCreateEnumConnectionPoints(IConnectionPoint* const* points, unsigned count,
                                               IEnumConnectionPoints** enumerator);

template <const IID*... piids>
class IConnectionPointContainerImpl : public IConnectionPointContainer, public IProvideClassInfo2 {
    static_assert(sizeof...(piids) > 0, "an event source has at least one source interface");

public:
    IConnectionPointContainerImpl() : m_points{{{this, *piids}...}} {}

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            IConnectionPoint* list[sizeof...(piids)];
            for (std::size_t i = 0; i < m_points.size(); ++i)
                list[i] = &m_points[i];
            return KvCreateEnumConnectionPoints(list, unsigned(m_points.size()), points);
        });
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) noexcept override
    {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        for (CKvConnectionPoint& p : m_points)
            if (p.iid() == riid) {
                p.AddRef();
                *point = &p;
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT GetClassInfo(ITypeInfo** info) noexcept override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL; // no type libraries; GetGUID names the source interface
    }
    HRESULT GetGUID(DWORD kind, GUID* guid) noexcept override
    {
        if (!guid)
            return E_POINTER;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return E_INVALIDARG;
        *guid = m_points[0].iid();
        return S_OK;
    }

    CKvConnectionPoint* ConnectionPoint(REFIID riid)
    {
        for (CKvConnectionPoint& p : m_points)
            if (p.iid() == riid)
                return &p;
        return nullptr;
    }
    // FireEvent(DIID__DFooEvents, 1, {CComVariant(path), CComVariant(LONG(3))})
    HRESULT FireEvent(REFIID source, DISPID id, std::initializer_list<CComVariant> args = {})
    {
        CKvConnectionPoint* p = ConnectionPoint(source);
        if (!p)
            return CONNECT_E_NOCONNECTION;
        std::vector<VARIANT> plain;
        plain.reserve(args.size());
        for (const CComVariant& v : args)
            plain.push_back(v); // borrowed: `args` keeps ownership for the call
        return p->Fire(id, plain.data(), unsigned(plain.size()));
    }

private:
    std::array<CKvConnectionPoint, sizeof...(piids)> m_points;
};

// The COM map entries of an event source.
#define KV_COM_EVENT_SOURCE_ENTRIES()                                                                             \
    COM_INTERFACE_ENTRY(IConnectionPointContainer)                                                                 \
    COM_INTERFACE_ENTRY(IProvideClassInfo2)                                                                        \
    COM_INTERFACE_ENTRY(IProvideClassInfo)
