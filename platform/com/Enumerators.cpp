// One enumerator template for the four enumerator interfaces: a vector of
// stored items, a position, and a copy policy for what Next hands out.
#include "ConnectionPoint.h"
#include "ComObject.h"
#include "Enumerators.h"

#include <cstring>

namespace {

// Builds COM enumerators over a snapshot of items, and runs a connection point that delivers
// events to dispatch sinks. A policy struct says how one item is stored, copied out and freed,
// while the enumerator template does the counting and positioning around it. The create functions
// and EnumConnections copy their input into a vector and pass it to s_create, so later changes to
// the source do not reach an existing enumerator. Advise and Unadvise edit the sink list, which
// Fire copies before it calls out.
struct VariantPolicy {
    using Stored = CComVariant;
    using Out = VARIANT;
    static HRESULT copyOut(const Stored& from, Out* to)
    {
        // VariantCopy clears its destination first, so a caller's uninitialised slot must be made
        // empty before it or garbage could be freed.
        VariantInit(to);
        return VariantCopy(to, &from);
    }
    static void freeOut(Out* item) { VariantClear(item); }
};

struct StringPolicy {
    using Stored = std::u16string;
    using Out = LPOLESTR;
    static HRESULT copyOut(const Stored& from, Out* to)
    {
        *to = static_cast<LPOLESTR>(CoTaskMemAlloc((from.size() + 1) * sizeof(OLECHAR)));
        if (!*to)
            return E_OUTOFMEMORY;
        // Copies the terminator too: a three-character string takes 4 units, 8 bytes.
        std::memcpy(*to, from.c_str(), (from.size() + 1) * sizeof(OLECHAR));
        return S_OK;
    }
    static void freeOut(Out* item)
    {
        CoTaskMemFree(*item);
        *item = nullptr;
    }
};

struct ConnectionPolicy {
    struct Stored {
        CComPtr<IUnknown> object;
        DWORD cookie;
    };
    using Out = CONNECTDATA;
    static HRESULT copyOut(const Stored& from, Out* to)
    {
        // This stores the raw pointer without counting it, so the AddRef below gives the caller a
        // reference of its own to release.
        to->pUnk = from.object;
        to->dwCookie = from.cookie;
        if (to->pUnk)
            to->pUnk->AddRef();
        return S_OK;
    }
    static void freeOut(Out* item)
    {
        if (item->pUnk)
            item->pUnk->Release();
        item->pUnk = nullptr;
    }
};

struct PointPolicy {
    using Stored = CComPtr<IConnectionPoint>;
    using Out = IConnectionPoint*;
    static HRESULT copyOut(const Stored& from, Out* to)
    {
        *to = from;
        if (*to)
            (*to)->AddRef();
        return S_OK;
    }
    static void freeOut(Out* item)
    {
        if (*item)
            (*item)->Release();
        *item = nullptr;
    }
};

// Policy supplies Stored, Out, copyOut and freeOut. A copyOut that fails must leave nothing to
// free in its slot, because Next frees only the slots filled before it.
template <class Interface, class Policy>
class CKvEnum : public CComObjectRoot, public Interface {
public:
    BEGIN_COM_MAP(CKvEnum)
    COM_INTERFACE_ENTRY(Interface)
    END_COM_MAP()

    std::vector<typename Policy::Stored> m_items;
    // Index of the next item to hand out. It never passes m_items.size(), which Skip relies on for
    // its subtraction.
    std::size_t m_position = 0;

    // Copies up to count items and advances past them. With 3 items and position 2, Next(2) hands
    // out one, sets fetched to 1 and answers S_FALSE; a count of 0 answers S_OK.
    HRESULT Next(ULONG count, typename Policy::Out* items, ULONG* fetched) noexcept override
    {
        if (fetched)
            *fetched = 0;
        // Without fetched the caller could not tell how many slots were filled, so it may be left
        // out only when at most one item is asked for.
        if (!items || (count > 1 && !fetched))
            return E_POINTER;
        ULONG done = 0;
        while (done < count && m_position < m_items.size()) {
            const HRESULT hr = Policy::copyOut(m_items[m_position], &items[done]);
            if (FAILED(hr)) {
                // fetched still reads zero here, so the caller would not know to free the copies
                // already made.
                for (ULONG i = 0; i < done; ++i)
                    Policy::freeOut(&items[i]);
                return hr;
            }
            ++done;
            ++m_position;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            // Comparing with what is left avoids overflow in position plus count. With 5 items and
            // position 3, Skip(4) finds 2 left, stops at 5 and answers S_FALSE.
            const std::size_t left = m_items.size() - m_position;
            if (count > left) {
                m_position = m_items.size();
                return S_FALSE;
            }
            m_position += count;
            return S_OK;
        });
    }
    HRESULT Reset() noexcept override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** copy) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!copy)
                return E_POINTER;
            *copy = nullptr;
            CComObject<CKvEnum>* clone = nullptr;
            HRESULT hr = CComObject<CKvEnum>::CreateInstance(&clone);
            if (FAILED(hr))
                return hr;
            try {
                clone->m_items = m_items;
            } catch (...) {
                // The clone has no reference yet, so it is deleted directly rather than released.
                delete clone;
                return E_OUTOFMEMORY;
            }
            // The clone continues from the same item; after this the two positions move
            // independently.
            clone->m_position = m_position;
            clone->AddRef();
            *copy = clone;
            return S_OK;
        });
    }
};

// Moves the items into a new enumerator and returns it with one reference, owned by the caller.
// Allocation for the items happens before the call, so callers that copy a list do it inside their
// own try.
template <class Interface, class Policy>
HRESULT s_create(std::vector<typename Policy::Stored> items, Interface** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CComObject<CKvEnum<Interface, Policy>>* e = nullptr;
    const HRESULT hr = CComObject<CKvEnum<Interface, Policy>>::CreateInstance(&e);
    if (FAILED(hr))
        return hr;
    e->m_items = std::move(items);
    e->AddRef();
    *out = e;
    return S_OK;
}

} // namespace

HRESULT KvCreateEnumVariant(const VARIANT* items, ULONG count, IEnumVARIANT** enumerator)
{
    if (count && !items)
        return E_INVALIDARG;
    try {
        std::vector<CComVariant> copies(items, items + count);
        return s_create<IEnumVARIANT, VariantPolicy>(std::move(copies), enumerator);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT KvCreateEnumString(const std::vector<std::u16string>& items, IEnumString** enumerator)
{
    try {
        // The by-value parameter copies the list here, inside the try, so running out of memory
        // becomes a result code.
        return s_create<IEnumString, StringPolicy>(items, enumerator);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT KvCreateEnumConnectionPoints(IConnectionPoint* const* points, unsigned count, IEnumConnectionPoints** enumerator)
{
    try {
        std::vector<CComPtr<IConnectionPoint>> list(points, points + count);
        return s_create<IEnumConnectionPoints, PointPolicy>(std::move(list), enumerator);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// ---- CKvConnectionPoint

HRESULT CKvConnectionPoint::QueryInterface(REFIID riid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CKvConnectionPoint::GetConnectionInterface(IID* iid) noexcept
{
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

HRESULT CKvConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) noexcept
{
    if (!container)
        return E_POINTER;
    m_container->AddRef();
    *container = m_container;
    return S_OK;
}

// Accepts a sink that answers the point's own event interface or, failing that, plain IDispatch.
// Either pointer is kept as IDispatch, so m_iid must name an interface derived from it.
HRESULT CKvConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!cookie)
            return E_POINTER;
        *cookie = 0;
        if (!sink)
            return E_POINTER;
        CComPtr<IDispatch> dispatch;
        if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        try {
            // object is what EnumConnections reports, dispatch is what Fire calls. The cookie
            // advances only after the entry is stored, so a failed Advise uses none up.
            m_sinks.push_back({m_nextCookie, CComPtr<IUnknown>(sink), dispatch});
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        *cookie = m_nextCookie++;
        return S_OK;
    });
}

HRESULT CKvConnectionPoint::Unadvise(DWORD cookie) noexcept
{
    return KvComCall([&]() -> HRESULT {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->cookie == cookie) {
                Sink removed = std::move(*it); // released after the list is consistent again
                m_sinks.erase(it);
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    });
}

HRESULT CKvConnectionPoint::EnumConnections(IEnumConnections** connections) noexcept
{
    try {
        std::vector<ConnectionPolicy::Stored> list;
        for (const Sink& s : m_sinks)
            list.push_back({s.object, s.cookie});
        return s_create<IEnumConnections, ConnectionPolicy>(std::move(list), connections);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Sends one event to the sinks connected at the start. The copied list holds references, so a sink
// that disconnects during delivery stays alive and still receives this event.
HRESULT CKvConnectionPoint::Fire(DISPID id, const VARIANT* args, unsigned count)
{
    std::vector<CComPtr<IDispatch>> sinks;
    std::vector<VARIANT> reversed(count);
    try {
        for (const Sink& s : m_sinks)
            sinks.push_back(s.dispatch); // a handler may disconnect sinks while we deliver
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // DISPPARAMS wants the last argument first: a, b, c becomes c, b, a, with args[0] landing in
    // reversed[2]. These are shallow copies, so the caller still owns the contents and nothing
    // here clears them.
    for (unsigned i = 0; i < count; ++i)
        reversed[count - 1 - i] = args[i];
    for (const CComPtr<IDispatch>& sink : sinks) {
        DISPPARAMS params{count ? reversed.data() : nullptr, nullptr, count, 0};
        VARIANT result;
        VariantInit(&result);
        // The result code is ignored so that one failing sink does not stop delivery to the
        // others.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
    }
    return S_OK;
}
