// ComPtr: the owning smart types of COM code: CComPtr / CComQIPtr (one
// reference each), CComBSTR (one BSTR) and CComVariant (one VARIANT). Header
// only; used on the thread that owns the objects.
#pragma once

#include "ComInterfaces.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// Ties COM references, BSTRs and VARIANTs to C++ scopes, so that destructors give back what the
// code acquired. The four classes share one ownership scheme: copying takes a new reference or
// duplicate, moving empties the source, Attach takes over a value already owned, and Detach hands
// it out for the receiver to release. The two pointer classes create or query objects through the
// COM functions and interface ids. CComVariant can be built from the text of a CComBSTR or from an
// interface pointer and then holds its own copy or reference.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
// Works out to 0x1 | 0x2 = 0x3; CLSCTX_ALL adds 0x4 and gives 0x7.
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

KV_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
KV_EXPORT HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

template <class T>
class CComPtr {
public:
    // Null, or a pointer for which this object owes exactly one Release. It is public, and code
    // that writes it directly must keep that count itself.
    T* p = nullptr;

    CComPtr() = default;
    CComPtr(std::nullptr_t) {}
    // Adds a reference of its own. For a pointer whose reference the caller already owns use
    // Attach; here a count of 1 would become 2 and drop back only to 1.
    CComPtr(T* other) : p(other)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* other)
    {
        // Assigning the pointer already held leaves the count alone.
        if (other != p) {
            if (other)
                other->AddRef();
            // The new reference is taken and stored before the old one goes. Releasing the old
            // object may destroy whatever kept `other` alive, or run code that looks at this
            // pointer.
            T* old = std::exchange(p, other);
            if (old)
                old->Release();
        }
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // std::addressof is needed because operator& is overloaded and yields the inner T**.
        // Without the test, a self-move would release the reference and end up null.
        if (this != std::addressof(other)) {
            Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }

    // The pointer is borrowed: it stays good only while something still holds a reference, and the
    // receiver must not release it.
    operator T*() const { return p; }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // For out parameters: the pointer must be empty (what it held would leak).
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }

    void Release()
    {
        // p is null before the call goes out, so code run by a final Release can't reach the dying
        // object through this pointer, and a second Release does nothing.
        if (T* old = std::exchange(p, nullptr))
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* other)
    {
        // Attaching the pointer already held works if the caller owns a second reference: the
        // count goes from 2 to 1, and that one is kept.
        Release();
        p = other;
    }
    T* Detach() { return std::exchange(p, nullptr); }
    // An empty pointer is no error: out becomes null and the result is S_OK.
    HRESULT CopyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // E_POINTER stands for an empty pointer as well as for a null out; in this case out has
        // already been set to null.
        if (!p)
            return E_POINTER;
        return p->QueryInterface(KvInterfaceId<Q>::value, reinterpret_cast<void**>(out));
    }
    // Identity: both objects answer the same IUnknown.
    bool IsEqualObject(IUnknown* other) const
    {
        if (!p || !other)
            return p == nullptr && other == nullptr;
        // With multiple inheritance, two interfaces of one object can have different addresses, so
        // p and other can't be compared directly. COM guarantees one fixed pointer for
        // IID_IUnknown.
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        // Testing a keeps two failed queries, both null, from passing as the same object. The
        // pointers are compared before their references are given back.
        const bool same = a && a == b;
        if (a)
            a->Release();
        if (b)
            b->Release();
        return same;
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        // The call below writes straight into p, so the old reference has to go first. The ::
        // picks the global function over this member.
        Release();
        return ::CoCreateInstance(clsid, outer, context, KvInterfaceId<T>::value, reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        CLSID clsid;
        const HRESULT hr = CLSIDFromProgID(progId, &clsid);
        // An unknown ProgID returns before anything is released, so the pointer keeps what it
        // held. The other overload drops it even if creation then fails.
        if (FAILED(hr))
            return hr;
        return CoCreateInstance(clsid, outer, context);
    }
};

// A CComPtr filled by QueryInterface from any interface of an object.
template <class T, const IID* piid = &KvInterfaceId<T>::value>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    // A T* is taken as it stands, with an AddRef and no query.
    CComQIPtr(T* other) : CComPtr<T>(other) {}
    CComQIPtr(const CComQIPtr& other) : CComPtr<T>(other.p) {}
    // any other interface of the object (IUnknown included) is queried
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_base_of_v<IUnknown, U>>>
    CComQIPtr(U* other)
    {
        // p stays null when `other` is null or its object lacks the interface. No error is
        // reported, so callers test the pointer.
        assignFrom(other);
    }
    template <class U>
    CComQIPtr(const CComPtr<U>& other)
    {
        // A CComPtr<U> is queried even when U is T.
        assignFrom(other.p);
    }
    CComQIPtr& operator=(const CComQIPtr& other)
    {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    // Unlike the constructors, this does not exclude U = T, so an assigned T* is queried as well.
    // If the query fails, the pointer ends up null rather than keeping its old object.
    template <class U, class = std::enable_if_t<std::is_base_of_v<IUnknown, U>>>
    CComQIPtr& operator=(U* other)
    {
        CComPtr<T> old(std::move(static_cast<CComPtr<T>&>(*this))); // released after the query: `other` may be it
        assignFrom(other);
        return *this;
    }

private:
    // Requires p to be null, since it is overwritten without a Release. The reference added by
    // QueryInterface becomes this object's own.
    template <class U>
    void assignFrom(U* other)
    {
        if (other)
            other->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
    }
};

class CComBSTR {
public:
    // Null or a string this object must free. It has to come from the SysAllocString family,
    // because the length is stored in front of the characters.
    BSTR m_str = nullptr;

    CComBSTR() = default;
    CComBSTR(std::nullptr_t) {}
    CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
    // The length is in characters and comes first, so CComBSTR(5) makes room for five characters
    // rather than the text "5". Null text leaves the content for the caller to fill in.
    CComBSTR(int length, LPCOLESTR text = nullptr) : m_str(SysAllocStringLen(text, UINT(length))) {}
    // The length comes from the view, so null characters inside the text are kept; the LPCOLESTR
    // constructor stops at the first one.
    CComBSTR(std::u16string_view text) : m_str(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    // UTF-8, converted losslessly.
    CComBSTR(const char* text) : m_str(text ? KvBstrFromUtf8(text) : nullptr) {}
    CComBSTR(const std::string& text) : m_str(KvBstrFromUtf8(text)) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& other)
    {
        if (this != std::addressof(other)) {
            BSTR copy = other.Copy();
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& other) noexcept
    {
        if (this != std::addressof(other)) {
            SysFreeString(m_str);
            m_str = std::exchange(other.m_str, nullptr);
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR text)
    {
        if (text != m_str) {
            // Copied before the old string is freed, because text may point into it: with "abcd"
            // held, assigning m_str + 2 gives "cd".
            BSTR copy = SysAllocString(text);
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }

    operator BSTR() const { return m_str; }
    // For out parameters: the string must be empty (what it held would leak).
    BSTR* operator&() { return &m_str; }
    bool operator!() const { return m_str == nullptr; }
    bool operator==(const CComBSTR& other) const { return KvBstrView(m_str) == KvBstrView(other.m_str); }
    // Null text compares as the empty string. text ends at its first null character, while the
    // BSTR side uses its stored length.
    bool operator==(LPCOLESTR text) const { return KvBstrView(m_str) == std::u16string_view(text ? text : u""); }

    // Counts characters and ByteLength counts bytes, both without the terminator: "abc" gives 3
    // and 6.
    unsigned Length() const { return SysStringLen(m_str); }
    unsigned ByteLength() const { return SysStringByteLen(m_str); }
    // A copy with the same bytes (odd byte lengths kept); null for null.
    BSTR Copy() const
    {
        // Going by characters would lose data: a 5-byte string has a SysStringLen of 2, which
        // covers just 4 bytes.
        return m_str ? SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str)) : nullptr;
    }
    HRESULT CopyTo(BSTR* out) const
    {
        if (!out)
            return E_POINTER;
        *out = Copy();
        // A null result is a failure only if there was a string to copy; a null source is copied
        // as null with S_OK.
        return (*out || !m_str) ? S_OK : E_OUTOFMEMORY;
    }
    void Attach(BSTR text)
    {
        // Without this test, attaching the string already held would free it and then keep the
        // dead pointer.
        if (text != m_str) {
            SysFreeString(m_str);
            m_str = text;
        }
    }
    BSTR Detach() { return std::exchange(m_str, nullptr); }
    void Empty()
    {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT Append(std::u16string_view text)
    {
        const std::u16string_view own = KvBstrView(m_str);
        // For 3 characters plus 2 this allocates 5, and the second copy starts at joined + 3. The
        // old string is freed last, so text may be a view into it, and a failed allocation leaves
        // it unchanged.
        BSTR joined = SysAllocStringLen(nullptr, UINT(own.size() + text.size()));
        if (!joined)
            return E_OUTOFMEMORY;
        std::memcpy(joined, own.data(), own.size() * sizeof(OLECHAR));
        std::memcpy(joined + own.size(), text.data(), text.size() * sizeof(OLECHAR));
        SysFreeString(m_str);
        m_str = joined;
        return S_OK;
    }
    HRESULT Append(LPCOLESTR text) { return Append(std::u16string_view(text ? text : u"")); }
    // The temporary lives until the end of the full expression, so its view stays valid throughout
    // the inner Append.
    HRESULT Append(const char* text) { return Append(CComBSTR(text).view()); }
    CComBSTR& operator+=(const CComBSTR& other)
    {
        Append(other.view());
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR text)
    {
        Append(text);
        return *this;
    }

    std::u16string_view view() const { return KvBstrView(m_str); }
    std::string utf8() const { return KvBstrToUtf8(m_str); }
};

// A VARIANT that clears itself. Booleans become VT_BOOL ±1; `long` is the
// 32-bit Automation long when the value fits, else VT_I8.
class CComVariant : public VARIANT {
public:
    // The class adds no data and no virtual functions to VARIANT. It can therefore be passed
    // wherever a VARIANT* is expected, and copying sizeof(VARIANT) bytes moves the whole value.
    CComVariant() { VariantInit(this); }
    CComVariant(const VARIANT& other)
    {
        // VariantCopy clears its destination first. Without this, a random vt could make it free a
        // garbage pointer.
        VariantInit(this);
        copyFrom(other);
    }
    CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
    CComVariant(CComVariant&& other) noexcept
    {
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
        // After the byte copy both objects refer to the same string or interface. Emptying the
        // source leaves one owner, so it is freed once.
        VariantInit(&other);
    }
    CComVariant(bool value) { setBool(value); }
    // Any nonzero value becomes VARIANT_TRUE, so the result is normalized even if the input was 1.
    CComVariant(VARIANT_BOOL value) { setBool(value != 0); }
    CComVariant(int value)
    {
        VariantInit(this);
        vt = VT_I4;
        lVal = value;
    }
    CComVariant(long value)
    {
        VariantInit(this);
        // 2147483647 is stored as VT_I4 and 2147483648 as VT_I8.
        if (value >= INT32_MIN && value <= INT32_MAX) {
            vt = VT_I4;
            lVal = LONG(value);
        } else {
            vt = VT_I8;
            llVal = value;
        }
    }
    CComVariant(unsigned int value)
    {
        VariantInit(this);
        vt = VT_UI4;
        ulVal = value;
    }
    // Not narrowed: 5LL gives VT_I8, while 5L gives VT_I4.
    CComVariant(long long value)
    {
        VariantInit(this);
        vt = VT_I8;
        llVal = value;
    }
    CComVariant(unsigned long long value)
    {
        VariantInit(this);
        vt = VT_UI8;
        ullVal = value;
    }
    // Stays VT_UI8 even for small values; the range test for `long` has no unsigned counterpart.
    CComVariant(unsigned long value) : CComVariant((unsigned long long)value) {}
    CComVariant(short value)
    {
        VariantInit(this);
        vt = VT_I2;
        iVal = value;
    }
    CComVariant(BYTE value)
    {
        VariantInit(this);
        vt = VT_UI1;
        bVal = value;
    }
    CComVariant(double value)
    {
        VariantInit(this);
        vt = VT_R8;
        dblVal = value;
    }
    CComVariant(float value)
    {
        VariantInit(this);
        vt = VT_R4;
        fltVal = value;
    }
    // DATE is a type apart from double here, which lets overload resolution choose VT_DATE over
    // VT_R8.
    CComVariant(DATE value)
    {
        VariantInit(this);
        vt = VT_DATE;
        date = value;
    }
    CComVariant(LPCOLESTR text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        // Null text still gives VT_BSTR, with a null string, not VT_EMPTY.
        bstrVal = SysAllocString(text);
    }
    CComVariant(std::u16string_view text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    }
    CComVariant(const CComBSTR& text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = text.Copy();
    }
    CComVariant(const char* text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = text ? KvBstrFromUtf8(text) : nullptr;
    }
    CComVariant(const std::string& text) : CComVariant(text.c_str()) {}
    CComVariant(IDispatch* object)
    {
        VariantInit(this);
        vt = VT_DISPATCH;
        pdispVal = object;
        // Balances the Release that VariantClear makes in the destructor. A null object keeps the
        // type VT_DISPATCH.
        if (object)
            object->AddRef();
    }
    CComVariant(IUnknown* object)
    {
        VariantInit(this);
        vt = VT_UNKNOWN;
        punkVal = object;
        if (object)
            object->AddRef();
    }
    ~CComVariant() { VariantClear(this); }

    CComVariant& operator=(const CComVariant& other)
    {
        if (this != std::addressof(other))
            copyFrom(other);
        return *this;
    }
    CComVariant& operator=(CComVariant&& other) noexcept
    {
        if (this != std::addressof(other)) {
            // The old value must be cleared before its bytes are overwritten, or its string or
            // reference would leak.
            VariantClear(this);
            std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
            VariantInit(&other);
        }
        return *this;
    }
    CComVariant& operator=(const VARIANT& other)
    {
        if (&other != this)
            copyFrom(other);
        return *this;
    }

    HRESULT Clear() { return VariantClear(this); }
    // Returns the failure to the caller, where the copying constructors and operators record it in
    // the value.
    HRESULT Copy(const VARIANT* source) { return VariantCopy(this, source); }
    // dest must already be a valid VARIANT, since VariantCopy clears it first.
    HRESULT CopyTo(VARIANT* dest) const { return VariantCopy(dest, this); }
    // Takes over `source` (left VT_EMPTY).
    HRESULT Attach(VARIANT* source)
    {
        if (!source)
            return E_INVALIDARG;
        const HRESULT hr = VariantClear(this);
        // Returning before any bytes move leaves the value with source, still its single owner.
        if (FAILED(hr))
            return hr;
        std::memcpy(static_cast<VARIANT*>(this), source, sizeof(VARIANT));
        // Just the type is reset. VariantClear here would free what this object has just taken
        // over.
        source->vt = VT_EMPTY;
        return S_OK;
    }
    // Hands the value to `dest` (cleared first); this one is left VT_EMPTY.
    HRESULT Detach(VARIANT* dest)
    {
        if (!dest)
            return E_POINTER;
        // dest must be initialized, because its old content is released. On failure this object
        // keeps its value.
        const HRESULT hr = VariantClear(dest);
        if (FAILED(hr))
            return hr;
        std::memcpy(dest, static_cast<VARIANT*>(this), sizeof(VARIANT));
        vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr)
    {
        // Without a source the value is converted in place, which VariantChangeType allows.
        return VariantChangeType(this, source ? source : this, 0, type);
    }

private:
    void setBool(bool value)
    {
        VariantInit(this);
        vt = VT_BOOL;
        // VARIANT_TRUE is -1, all bits set, so a bitwise NOT of it gives VARIANT_FALSE.
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    void copyFrom(const VARIANT& other)
    {
        // Constructors and operators can't return an HRESULT, so a failed copy shows as VT_ERROR
        // in the value. The code stored is E_OUTOFMEMORY whatever VariantCopy answered. This
        // object must already be initialized.
        if (FAILED(VariantCopy(this, &other))) {
            VariantClear(this);
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
        }
    }
};
