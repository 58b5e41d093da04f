// ComTypes: the COM base every interface of ours builds on: HRESULT codes of the
// COM and Automation layers, GUIDs (Windows byte layout, "{...}" text form),
// interface ids bound to C++ interface types, IUnknown and IClassFactory.
// Header-level constants; the GUID text functions are in Guid.cpp. Any thread.
#pragma once

#include <KvExport.h>
#include <Win32Error.h>
#include <WinTypes.h>

#include <cstddef>
#include <new>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef std::int8_t CHAR;
typedef std::int32_t INT;
typedef float FLOAT;
typedef double DOUBLE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef LONG SCODE;
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

// COM and Automation results (the Win32 ones and the basic E_ codes come from Win32Error.h).
constexpr HRESULT E_BOUNDS = HRESULT(0x8000000Bu);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = HRESULT(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = HRESULT(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = HRESULT(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = HRESULT(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = HRESULT(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = HRESULT(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = HRESULT(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = HRESULT(0x8002000Fu);
constexpr HRESULT DISP_E_BADCALLEE = HRESULT(0x80020010u);
constexpr HRESULT DISP_E_NOTACOLLECTION = HRESULT(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = HRESULT(0x80020012u);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = HRESULT(0x8002802Bu);
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = HRESULT(0x80030009u);
constexpr HRESULT STG_E_INVALIDPARAMETER = HRESULT(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070u);
constexpr HRESULT OLE_E_NOCONNECTION = HRESULT(0x80040004u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = HRESULT(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = HRESULT(0x80040151u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CONNECT_E_NOCONNECTION = HRESULT(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = HRESULT(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = HRESULT(0x80040202u);
constexpr HRESULT SELFREG_E_TYPELIB = HRESULT(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9u);

// GUID in the Windows layout: little-endian Data1..Data3 in memory, Data4 as bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace kvcom_detail {
constexpr int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
template <class Char>
constexpr std::optional<GUID> parseGuid(std::basic_string_view<Char> text)
{
    if (text.size() == 38) {
        if (text.front() != Char('{') || text.back() != Char('}'))
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    std::uint8_t bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != Char('-'))
                return std::nullopt;
            ++i;
            continue;
        }
        const auto c1 = text[i], c2 = text[i + 1];
        if (c1 > 0x7F || c2 > 0x7F)
            return std::nullopt;
        const int hi = hexDigit(char(c1)), lo = hexDigit(char(c2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = std::uint8_t(hi * 16 + lo);
        i += 2;
    }
    GUID g{};
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    g.Data3 = std::uint16_t((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}
} // namespace kvcom_detail

// A GUID constant from its text form, checked at compile time:
//   constexpr CLSID CLSID_ObjectLoader = KvGuid("{80658AEB-AFCA-48A1-BA20-150625FAEC90}");
consteval GUID KvGuid(const char* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    const auto g = kvcom_detail::parseGuid(std::string_view(text, n));
    if (!g)
        throw "malformed GUID text"; // a compile error in a consteval context
    return *g;
}

inline constexpr GUID GUID_NULL = {};
inline constexpr GUID IID_NULL = {};
inline constexpr GUID CLSID_NULL = {};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as Windows writes it.
KV_EXPORT std::string KvGuidToString(REFGUID guid);
KV_EXPORT std::u16string KvGuidToString16(REFGUID guid);
// Accepts the braced and the bare form, any case; nullopt for anything else.
KV_EXPORT std::optional<GUID> KvGuidFromString(std::string_view text);
KV_EXPORT std::optional<GUID> KvGuidFromString(std::u16string_view text);

// Win32 shapes: StringFromGUID2 answers the characters written with the
// terminator (39), 0 when the buffer is too small.
KV_EXPORT int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// The text in task memory (CoTaskMemFree).
KV_EXPORT HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
KV_EXPORT HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Braced form only (the form the registry stores); CO_E_CLASSSTRING / E_INVALIDARG otherwise.
KV_EXPORT HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
KV_EXPORT HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// Interface ids bound to interface types, so templates (CComPtr, QueryInterface,
// the COM map) find an interface's id from its type:
//   KV_DEFINE_IID(IObjectLoader, "412E9B00-5FD2-4AC6-9CDA-33D1AA0C63C9")
// defines IID_IObjectLoader and makes __uuidof(IObjectLoader) answer it.
template <class T>
struct KvInterfaceId; // specialised by KV_DEFINE_IID

#define KV_DEFINE_IID(Interface, text)                                                                             \
    struct Interface;                                                                                              \
    inline constexpr IID IID_##Interface = KvGuid(text);                                                           \
    template <>                                                                                                    \
    struct KvInterfaceId<Interface> {                                                                              \
        static constexpr const IID& value = IID_##Interface;                                                       \
    };

// Binds an id whose constant has another name (DIID_ for dispinterfaces).
#define KV_BIND_IID(Interface, iidConstant)                                                                        \
    struct Interface;                                                                                              \
    template <>                                                                                                    \
    struct KvInterfaceId<Interface> {                                                                              \
        static constexpr const IID& value = iidConstant;                                                           \
    };

#ifndef __uuidof
#define __uuidof(Type) (KvInterfaceId<std::remove_cv_t<std::remove_pointer_t<Type>>>::value)
#endif

// Methods of interfaces are plain virtual functions; no calling convention is
// needed on this platform. STDMETHODCALLTYPE stays for code that spells it.
#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT

KV_DEFINE_IID(IUnknown, "00000000-0000-0000-C000-000000000046")
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Typed form: pUnk->QueryInterface(&pFoo).
    template <class Q>
    HRESULT QueryInterface(Q** object)
    {
        return QueryInterface(KvInterfaceId<Q>::value, reinterpret_cast<void**>(object));
    }

protected:
    ~IUnknown() = default; // objects die through Release only
};

KV_DEFINE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046")
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The body of a COM method that may throw (an allocation, a library call): a
// C++ exception never leaves a method reached through a vtable, it answers
// E_OUTOFMEMORY (std::bad_alloc) or E_UNEXPECTED instead. Use with a noexcept
// method: `HRESULT Foo(BSTR* out) noexcept override { return KvComCall([&]() -> HRESULT { ... }); }`.
// A body that returns nothing answers S_OK when it ends.
template <class Body>
HRESULT KvComCall(Body&& body) noexcept
{
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The body of a getter: E_POINTER for a null out-pointer; otherwise the value
// is cleared first (a failed call leaves no stale value to release), then set
// to what the body returns, inside KvComCall:
// `HRESULT get_Name(BSTR* out) noexcept override { return KvComGet(out, [&] { return SysAllocString(...); }); }`.
template <class T, class Body>
HRESULT KvComGet(T* out, Body&& body) noexcept
{
    if (!out)
        return E_POINTER;
    *out = T{};
    return KvComCall([&]() -> HRESULT {
        *out = body();
        return S_OK;
    });
}
