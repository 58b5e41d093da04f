// Variant: the Automation value types: VARIANT with the VT_ codes, VARIANT_BOOL
// (±1), DATE (the OLE Automation date: days since 1899-12-30, time as fraction),
// CY (currency in 1/10000 units) and one-dimensional SAFEARRAYs of VARIANT,
// BSTR and bytes.
// VariantChangeType is locale-free: numbers use "." and no grouping, dates are
// ISO 8601 ("2024-05-17 13:45:10"), booleans read "true"/"false" in any case
// and write "-1"/"0" ("True"/"False" with VARIANT_ALPHABOOL; there is no
// localised form). A VARIANT has one owner; objects in it follow the apartment rules.
#pragma once

#include "Bstr.h"
#include "ComTypes.h"

struct IDispatch;

typedef USHORT VARTYPE;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Its own type (not a bare short), so dispatch tables can tell a boolean
// parameter from a 16-bit integer; converts to and from short freely.
struct VARIANT_BOOL {
    short value;
    VARIANT_BOOL() = default;
    constexpr VARIANT_BOOL(short v) : value(v) {}
    constexpr operator short() const { return value; }
};
inline constexpr VARIANT_BOOL VARIANT_TRUE{short(-1)};
inline constexpr VARIANT_BOOL VARIANT_FALSE{short(0)};

// The OLE Automation date, its own type for the same reason; a double otherwise.
struct DATE {
    double value;
    DATE() = default;
    constexpr DATE(double v) : value(v) {}
    constexpr operator double() const { return value; }
};

// Currency: a 64-bit integer in units of 1/10000.
struct CY {
    LONGLONG int64;
};

struct SAFEARRAY;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        CY cyVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        CY* pcyVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
typedef VARIANT VARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (((v)->vt & VT_BYREF) != 0)
#define V_ISARRAY(v) (((v)->vt & VT_ARRAY) != 0)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_I8(v) ((v)->llVal)
#define V_UI1(v) ((v)->bVal)
#define V_UI4(v) ((v)->ulVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_DATE(v) ((v)->date)
#define V_CY(v) ((v)->cyVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)
#define V_ERROR(v) ((v)->scode)
#define V_VARIANTREF(v) ((v)->pvarVal)

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01; // do not read DISPID_VALUE of an object
constexpr USHORT VARIANT_ALPHABOOL = 0x02;   // VT_BOOL -> "True"/"False" instead of "-1"/"0"
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10; // treated as VARIANT_ALPHABOOL: there is no locale here

KV_EXPORT void VariantInit(VARIANT* v);
// Frees what the variant owns (strings, arrays, references) and leaves VT_EMPTY;
// DISP_E_BADVARTYPE for a type code that is not known (the variant is left as it was).
KV_EXPORT HRESULT VariantClear(VARIANT* v);
// Deep copy into a cleared `dest`; a by-reference source is copied as a reference.
KV_EXPORT HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
KV_EXPORT HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);
// Converts `source` (a by-reference source is read through) to `type`, into
// `dest` (which may be `source`). DISP_E_TYPEMISMATCH when there is no
// conversion, DISP_E_OVERFLOW when the value does not fit; `dest` is then unchanged.
KV_EXPORT HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE type);
// The locale is ignored (the conversions are locale-free everywhere).
KV_EXPORT HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID locale, USHORT flags, VARTYPE type);

// OLE Automation dates. Valid range: 100-01-01 to 9999-12-31.
struct KvDateParts {
    int year, month, day, hour, minute, second, millisecond;
};
KV_EXPORT std::optional<DATE> KvDateFromParts(const KvDateParts& parts);
KV_EXPORT std::optional<KvDateParts> KvDateToParts(DATE date);
// Milliseconds since 1970-01-01 (a script Date) and back.
KV_EXPORT DATE KvDateFromUnixMs(double unixMs);
KV_EXPORT double KvDateToUnixMs(DATE date);

// One-dimensional arrays. Element types: VT_VARIANT, VT_BSTR, VT_UI1.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt; // element type (Windows keeps it in front of the descriptor)
};

// Null when the element type is not supported, dims != 1, or memory runs out.
KV_EXPORT SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds);
KV_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
// DISP_E_ARRAYISLOCKED while locked or accessed.
KV_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* array);
KV_EXPORT UINT SafeArrayGetDim(SAFEARRAY* array);
KV_EXPORT UINT SafeArrayGetElemsize(SAFEARRAY* array);
KV_EXPORT HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
KV_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
KV_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// Element access copies: a BSTR or VARIANT is copied in and out (the caller
// keeps its own value and frees what it receives).
KV_EXPORT HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
KV_EXPORT HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
KV_EXPORT HRESULT SafeArrayLock(SAFEARRAY* array);
KV_EXPORT HRESULT SafeArrayUnlock(SAFEARRAY* array);
KV_EXPORT HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
KV_EXPORT HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
KV_EXPORT HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
