// VARIANT lifetime and the locale-free conversions of VariantChangeType.
// Numbers: integers range-checked (DISP_E_OVERFLOW), reals to integers rounded
// half to even as Automation does; booleans are -1/0 and any non-zero number is
// true; strings parse with "." as decimal point, surrounding blanks allowed.
#include "Variant.h"
#include "ComInterfaces.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Manages what a VARIANT owns and converts values between types. VariantChangeType first strips
// any by-reference layer with s_deref, then picks a route by source and target type: plain numbers
// pass through s_readNumber and s_numberTo, strings through s_stringTo, and objects through their
// value property and a second conversion. The result is built in a local variant and moved to the
// destination only when complete, so a failed conversion leaves the destination alone. s_copyValue
// is the shared deep copy, and VariantClear is its counterpart that gives ownership back.
bool s_isKnownScalar(VARTYPE t)
{
    switch (t) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// VT_VARIANT is valid only behind VT_ARRAY or VT_BYREF, and VT_EMPTY and VT_NULL only without
// them. The last test uses the whole vt instead of the masked base, so a plain type carrying
// another flag bit is refused.
bool s_isValidType(VARTYPE vt)
{
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & VT_ARRAY)
        return s_isKnownScalar(base) && base != VT_EMPTY && base != VT_NULL;
    if (vt & VT_BYREF)
        return s_isKnownScalar(base) && base != VT_EMPTY && base != VT_NULL;
    return s_isKnownScalar(vt) && vt != VT_VARIANT;
}

bool s_isInteger(VARTYPE t)
{
    switch (t) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8:
        return true;
    default:
        return false;
    }
}

bool s_isNumeric(VARTYPE t)
{
    return s_isInteger(t) || t == VT_R4 || t == VT_R8 || t == VT_CY || t == VT_DATE || t == VT_BOOL;
}

// A currency holds a whole number of ten-thousandths, so 1.5 is stored as 15000.
constexpr long long kCyScale = 10000;

// Currency as text: exact, the four decimals without trailing zeros ("1.2345", "-0.5", "3").
std::string s_formatCurrency(long long units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
    // counterpart does not fit a long long.
    const unsigned long long magnitude = negative ? 0ULL - (unsigned long long)units : (unsigned long long)units;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / kCyScale);
    unsigned long long fraction = magnitude % kCyScale;
    if (fraction) {
        char digits[8];
        // The padding keeps leading zeros: 50 units give "0050", which is trimmed to "005" and
        // ends as "0.005". The fraction is not zero here, so the trimming loop stops before the
        // string is empty.
        std::snprintf(digits, sizeof digits, "%04llu", fraction);
        std::string decimals(digits);
        while (decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

// A number read from a variant, exact for 64-bit integers.
struct Number {
    // Says which one of s, u and r holds the value; the other two are zero.
    enum Kind { Signed, Unsigned, Real } kind;
    long long s;
    unsigned long long u;
    double r;
};

// Every integer type except VT_UI8 fits a signed 64-bit value, so only that one needs the Unsigned
// kind.
Number s_readNumber(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I1: return {Number::Signed, v.cVal, 0, 0};
    case VT_UI1: return {Number::Signed, v.bVal, 0, 0};
    case VT_I2: return {Number::Signed, v.iVal, 0, 0};
    case VT_UI2: return {Number::Signed, v.uiVal, 0, 0};
    case VT_I4: return {Number::Signed, v.lVal, 0, 0};
    case VT_INT: return {Number::Signed, v.intVal, 0, 0};
    case VT_UI4: return {Number::Signed, v.ulVal, 0, 0};
    case VT_UINT: return {Number::Signed, v.uintVal, 0, 0};
    case VT_I8: return {Number::Signed, v.llVal, 0, 0};
    case VT_UI8: return {Number::Unsigned, 0, v.ullVal, 0};
    // Any non-zero boolean reads as -1, so a stored 1 also converts to -1.
    case VT_BOOL: return {Number::Signed, v.boolVal ? -1 : 0, 0, 0};
    case VT_R4: return {Number::Real, 0, 0, v.fltVal};
    case VT_R8: return {Number::Real, 0, 0, v.dblVal};
    case VT_DATE: return {Number::Real, 0, 0, v.date.value};
    // Currency turns into a real here: 12345 units become 1.2345. Conversion to text takes
    // s_formatCurrency instead and stays exact.
    case VT_CY: return {Number::Real, 0, 0, double(v.cyVal.int64) / double(kCyScale)};
    default: return {Number::Signed, 0, 0, 0};
    }
}

// Ranges of the integer targets.
void s_range(VARTYPE t, long double& lo, long double& hi)
{
    switch (t) {
    case VT_I1: lo = -128; hi = 127; break;
    case VT_UI1: lo = 0; hi = 255; break;
    case VT_I2: lo = -32768; hi = 32767; break;
    case VT_UI2: lo = 0; hi = 65535; break;
    case VT_I4: case VT_INT: lo = -2147483648.0L; hi = 2147483647.0L; break;
    case VT_UI4: case VT_UINT: lo = 0; hi = 4294967295.0L; break;
    case VT_I8: lo = -9223372036854775808.0L; hi = 9223372036854775807.0L; break;
    // The default case stands for VT_UI8, so t must already be known to be an integer type;
    // s_numberTo checks that first.
    default: lo = 0; hi = 18446744073709551615.0L; break;
    }
}

// Expects a value already checked against the range of t, so the narrowing casts keep it. The
// unsigned argument matters only for VT_UI8, where a value above the signed maximum cannot travel
// in s.
void s_storeInteger(VARIANT& out, VARTYPE t, long long s, unsigned long long u, bool isUnsigned)
{
    out.vt = t;
    // Clears the eight bytes of the union first, so a narrow member leaves no old bytes beside it.
    out.llVal = 0;
    switch (t) {
    case VT_I1: out.cVal = CHAR(s); break;
    case VT_UI1: out.bVal = BYTE(s); break;
    case VT_I2: out.iVal = SHORT(s); break;
    case VT_UI2: out.uiVal = USHORT(s); break;
    case VT_I4: out.lVal = LONG(s); break;
    case VT_INT: out.intVal = INT(s); break;
    case VT_UI4: out.ulVal = ULONG(s); break;
    case VT_UINT: out.uintVal = UINT(s); break;
    case VT_I8: out.llVal = s; break;
    case VT_UI8: out.ullVal = isUnsigned ? u : (unsigned long long)s; break;
    default: break;
    }
}

// Tries the special targets first and treats what remains as integers. out must own nothing on
// entry, because its members are overwritten without being released. Each range check comes before
// out.vt is set, so after an overflow the caller still sees the type it put there.
HRESULT s_numberTo(const Number& n, VARTYPE t, VARIANT& out, USHORT flags)
{
    if (t == VT_BOOL) {
        const bool on = n.kind == Number::Real ? n.r != 0 : n.kind == Number::Unsigned ? n.u != 0 : n.s != 0;
        out.vt = VT_BOOL;
        out.llVal = 0;
        out.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (t == VT_CY) {
        // scaled by 10000; integers stay exact, reals round half to even
        long double scaled;
        if (n.kind == Number::Real) {
            if (!std::isfinite(n.r))
                return DISP_E_OVERFLOW;
            // Ties go to the even neighbour: 0.03125 scales to 312.5 and becomes 312, while
            // 0.09375 scales to 937.5 and becomes 938.
            scaled = std::nearbyint((long double)n.r * kCyScale);
        } else {
            scaled = (n.kind == Number::Unsigned ? (long double)n.u : (long double)n.s) * kCyScale;
        }
        // The lower limit is itself a valid value, but the upper one is 2^63, one more than a long
        // long holds, hence >= on that side only.
        if (scaled < -9223372036854775808.0L || scaled >= 9223372036854775808.0L)
            return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.llVal = 0;
        out.cyVal.int64 = (long long)scaled;
        return S_OK;
    }
    if (t == VT_R4 || t == VT_R8 || t == VT_DATE) {
        const double d = n.kind == Number::Real ? n.r : n.kind == Number::Unsigned ? double(n.u) : double(n.s);
        out.llVal = 0;
        if (t == VT_R4) {
            // Only finite values can overflow a float; infinities and NaN pass through unchanged.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return DISP_E_OVERFLOW;
            out.vt = VT_R4;
            out.fltVal = float(d);
        } else if (t == VT_R8) {
            out.vt = VT_R8;
            out.dblVal = d;
        } else {
            // the date range of Automation: 100-01-01 .. 9999-12-31 23:59:59
            if (!(d >= -657434.0 && d < 2958466.0))
                return DISP_E_OVERFLOW;
            out.vt = VT_DATE;
            out.date = d;
        }
        return S_OK;
    }
    if (t == VT_BSTR) {
        char text[64];
        if (n.kind == Number::Signed)
            std::snprintf(text, sizeof text, "%lld", n.s);
        else if (n.kind == Number::Unsigned)
            std::snprintf(text, sizeof text, "%llu", n.u);
        else {
            // 15 significant digits, as Automation writes doubles; to_chars ignores the locale
            const double r = n.r == 0 ? 0.0 : n.r; // no "-0"
            // One byte is held back for the terminator, which to_chars does not write. With 15
            // digits 0.30000000000000004 prints as "0.3", and 1e20 gives "1e+20", which the loop
            // below turns into "1E+20".
            auto res = std::to_chars(text, text + sizeof text - 1, r, std::chars_format::general, 15);
            *res.ptr = 0;
            for (char* p = text; *p; ++p)
                if (*p == 'e')
                    *p = 'E';
        }
        (void)flags;
        out.vt = VT_BSTR;
        out.llVal = 0;
        out.bstrVal = KvBstrFromUtf8(text);
        return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    // Everything that is neither handled above nor an integer, such as an object type, has no
    // numeric form.
    if (!s_isInteger(t))
        return DISP_E_TYPEMISMATCH;
    long double lo, hi;
    s_range(t, lo, hi);
    if (n.kind == Number::Real) {
        if (!std::isfinite(n.r))
            return DISP_E_OVERFLOW;
        // Rounding comes before the range check: for VT_UI1, 255.4 becomes 255 and fits, while
        // 255.5 becomes 256 and overflows. 2.5 gives 2 and 3.5 gives 4.
        const double rounded = std::nearbyint(n.r); // default rounding: half to even
        if ((long double)rounded < lo || (long double)rounded > hi)
            return DISP_E_OVERFLOW;
        // VT_UI8 needs its own cast, since values from 2^63 upwards do not fit the signed one.
        if (t == VT_UI8)
            s_storeInteger(out, t, 0, (unsigned long long)rounded, true);
        else
            s_storeInteger(out, t, (long long)rounded, 0, false);
        return S_OK;
    }
    if (n.kind == Number::Unsigned) {
        // An unsigned value cannot fall below any lower limit, so only the upper one is tested.
        if ((long double)n.u > hi)
            return DISP_E_OVERFLOW;
        s_storeInteger(out, t, (long long)n.u, n.u, true);
        return S_OK;
    }
    // A negative number sent to an unsigned type stops here: -1 to VT_UI4 is DISP_E_OVERFLOW and
    // does not wrap.
    if ((long double)n.s < lo || (long double)n.s > hi)
        return DISP_E_OVERFLOW;
    s_storeInteger(out, t, n.s, 0, false);
    return S_OK;
}

std::string s_trim(std::string text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Folds only a, and only ASCII letters, so b must be given in lower case.
bool s_equalsNoCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

// "2024-05-17", "2024-05-17 13:45", "2024-05-17T13:45:10", "13:45:10".
std::optional<DATE> s_parseDate(const std::string& text)
{
    // The defaults are day zero of OLE dates, so a text with only a time yields just the fraction:
    // "06:00" becomes 0.25.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    char tail = 0;
    int used = 0;
    const char* p = text.c_str();
    int ty = 0, tmo = 0, td = 0;
    // Parsed into temporaries because sscanf stores fields even when the pattern fails later:
    // "13:45:10" sets ty to 13 before missing the dash, and y must keep its default. The length
    // test wants at least eight characters, as in "2024-1-1".
    if (std::sscanf(p, "%d-%d-%d%n", &ty, &tmo, &td, &used) == 3 && used >= 8) {
        y = ty;
        mo = tmo;
        d = td;
        p += used;
        if (*p == 'T' || *p == ' ')
            ++p;
        else if (*p != 0)
            return std::nullopt;
    }
    if (*p) {
        used = 0;
        const int got = std::sscanf(p, "%d:%d%n", &h, &mi, &used);
        if (got != 2)
            return std::nullopt;
        p += used;
        if (*p == ':') {
            ++p;
            used = 0;
            if (std::sscanf(p, "%d%n", &s, &used) != 1)
                return std::nullopt;
            p += used;
        }
        // Any character left after the time makes the whole text invalid, so "13:45x" is refused.
        if (std::sscanf(p, "%c", &tail) == 1)
            return std::nullopt;
        if (h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
            return std::nullopt;
    }
    // Month and day have not been checked so far; KvDateFromParts refuses values such as
    // 2023-02-29.
    return KvDateFromParts({y, mo, d, h, mi, s, 0});
}

std::string s_formatDate(DATE date)
{
    const auto parts = KvDateToParts(date);
    if (!parts)
        return {};
    char text[48];
    const bool hasTime = parts->hour || parts->minute || parts->second;
    const bool hasDay = !(parts->year == 1899 && parts->month == 12 && parts->day == 30);
    if (hasDay && hasTime)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day,
                      parts->hour, parts->minute, parts->second);
    else if (hasTime)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts->hour, parts->minute, parts->second);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts->year, parts->month, parts->day);
    return text;
}

// Booleans and dates try their own spelling first and fall through to the number parser when it
// does not match. So "5" converts to true, and "45000.5" becomes the date with that serial number.
HRESULT s_stringTo(BSTR source, VARTYPE t, VARIANT& out, USHORT)
{
    const std::string text = s_trim(KvBstrToUtf8(source));
    if (t == VT_BOOL) {
        if (s_equalsNoCase(text, "true") || s_equalsNoCase(text, "false")) {
            out.vt = VT_BOOL;
            out.llVal = 0;
            out.boolVal = s_equalsNoCase(text, "true") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    if (t == VT_DATE) {
        if (const auto date = s_parseDate(text)) {
            out.vt = VT_DATE;
            out.llVal = 0;
            out.date = *date;
            return S_OK;
        }
    }
    if (text.empty())
        return DISP_E_TYPEMISMATCH;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // std::from_chars does not accept a leading plus sign, so step over it.
    if (*begin == '+')
        ++begin;
    // integers first, so 64-bit values stay exact
    long long s = 0;
    // Success also requires reaching the end, otherwise "12.5" would be taken as 12.
    // 9223372036854775808 is too large for this attempt and is caught by the unsigned one below.
    auto r1 = std::from_chars(begin, end, s);
    if (r1.ec == std::errc() && r1.ptr == end)
        return s_numberTo({Number::Signed, s, 0, 0}, t, out, 0);
    unsigned long long u = 0;
    auto r2 = std::from_chars(begin, end, u);
    if (r2.ec == std::errc() && r2.ptr == end)
        return s_numberTo({Number::Unsigned, 0, u, 0}, t, out, 0);
    double d = 0;
    auto r3 = std::from_chars(begin, end, d);
    // Checked before the range error, so trailing text is a type mismatch even after a number too
    // large for a double.
    if (r3.ptr != end)
        return DISP_E_TYPEMISMATCH;
    if (r3.ec == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    if (r3.ec != std::errc() || !std::isfinite(d)) // "inf" and "nan" are no numbers here
        return DISP_E_TYPEMISMATCH;
    return s_numberTo({Number::Real, 0, 0, d}, t, out, 0);
}

HRESULT s_copyValue(VARIANT* dest, const VARIANT* src);

// The value of a by-reference variant as a plain variant (not owning: caller copies).
bool s_deref(const VARIANT& src, VARIANT& plain)
{
    // The result borrows strings, arrays and objects from src. It must not be passed to
    // VariantClear, and it is usable only while the source is alive.
    std::memset(&plain, 0, sizeof plain);
    if (!(src.vt & VT_BYREF)) {
        plain = src;
        return true;
    }
    if (!src.byref)
        return false;
    const VARTYPE base = src.vt & ~VT_BYREF;
    // An array reference points at the descriptor pointer, so one level is removed and the
    // VT_ARRAY flag stays in the type.
    if (base & VT_ARRAY) {
        plain.vt = base;
        plain.parray = *src.pparray;
        return true;
    }
    switch (base) {
    // The variant pointed at may be a reference itself; in that case the call repeats until a
    // plain value is reached.
    case VT_VARIANT: plain = *src.pvarVal; return !(plain.vt & VT_BYREF) || s_deref(*src.pvarVal, plain);
    case VT_I1: plain.cVal = *src.pcVal; break;
    case VT_UI1: plain.bVal = *src.pbVal; break;
    case VT_I2: plain.iVal = *src.piVal; break;
    case VT_UI2: plain.uiVal = *src.puiVal; break;
    case VT_I4: plain.lVal = *src.plVal; break;
    case VT_UI4: plain.ulVal = *src.pulVal; break;
    case VT_INT: plain.intVal = *src.pintVal; break;
    case VT_UINT: plain.uintVal = *src.puintVal; break;
    case VT_I8: plain.llVal = *src.pllVal; break;
    case VT_UI8: plain.ullVal = *src.pullVal; break;
    case VT_R4: plain.fltVal = *src.pfltVal; break;
    case VT_R8: plain.dblVal = *src.pdblVal; break;
    case VT_DATE: plain.date = *src.pdate; break;
    case VT_CY: plain.cyVal = *src.pcyVal; break;
    case VT_BOOL: plain.boolVal = *src.pboolVal; break;
    case VT_ERROR: plain.scode = *src.pscode; break;
    case VT_BSTR: plain.bstrVal = *src.pbstrVal; break;
    case VT_DISPATCH: plain.pdispVal = *src.ppdispVal; break;
    case VT_UNKNOWN: plain.punkVal = *src.ppunkVal; break;
    default: return false;
    }
    plain.vt = base;
    return true;
}

// Overwrites dest without clearing it, so dest must own nothing on entry. On failure dest is not
// touched, because the copy is built in a local first.
HRESULT s_copyValue(VARIANT* dest, const VARIANT* src)
{
    VARIANT copy = *src;
    // A by-reference variant owns nothing, so only its pointer is copied and both variants then
    // refer to the same storage.
    if (src->vt & VT_BYREF) {
        *dest = copy;
        return S_OK;
    }
    if (src->vt & VT_ARRAY) {
        copy.parray = nullptr;
        if (src->parray) {
            const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        }
    } else if (src->vt == VT_BSTR) {
        if (src->bstrVal) {
            // Copied by byte length, which keeps embedded null characters; a null string stays
            // null.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        }
    } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
        // The object itself is shared, so the copy needs its own reference to balance the Release
        // in VariantClear.
        if (src->punkVal)
            src->punkVal->AddRef();
    }
    *dest = copy;
    return S_OK;
}

} // namespace

// For memory whose content is meaningless: it releases nothing, so using it on a variant that owns
// a value loses that value.
void VariantInit(VARIANT* v)
{
    if (v) {
        std::memset(v, 0, sizeof *v);
        v->vt = VT_EMPTY;
    }
}

// Reads the type before anything else, so v must have been initialised. A by-reference variant is
// only reset, and the storage it points at keeps its value.
HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    if (!s_isValidType(v->vt))
        return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                // A locked array cannot be destroyed; v keeps both its type and its array, so the
                // call can be repeated after the unlock.
                if (FAILED(hr))
                    return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
            if (v->punkVal)
                v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // Clearing the destination first would destroy the source when both are the same variant.
    if (dest == source)
        return S_OK;
    if (!s_isValidType(source->vt))
        return DISP_E_BADVARTYPE;
    // The old value goes before the copy is made, so if the copy then fails, dest is left
    // VT_EMPTY.
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    return s_copyValue(dest, source);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (!s_isValidType(source->vt))
        return DISP_E_BADVARTYPE;
    VARIANT plain;
    if (!s_deref(*source, plain))
        return E_INVALIDARG;
    VARIANT copy;
    VariantInit(&copy);
    // The copy is complete before dest is cleared. That lets dest be the source, or the variant
    // the source refers to, and leaves dest unchanged when memory runs out.
    const HRESULT hr = s_copyValue(&copy, &plain);
    if (FAILED(hr))
        return hr;
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

// The order of the branches matters: each one relies on the cases before it being gone. For
// example, the numeric branch near the end never sees a currency or date bound for text, as these
// have their own formatting above it.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE type)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (!s_isValidType(source->vt) || (!s_isValidType(type) && type != VT_EMPTY && type != VT_NULL))
        return DISP_E_BADVARTYPE;
    if (type & VT_BYREF)
        return DISP_E_TYPEMISMATCH;
    VARIANT src;
    // src only borrows from the source, so it is never cleared; out is the variant that owns
    // something.
    if (!s_deref(*source, src))
        return E_INVALIDARG;

    VARIANT out;
    VariantInit(&out);
    HRESULT hr = S_OK;
    const VARTYPE from = src.vt;
    if (from == type) {
        // Also serves a reference whose target already has the wanted type: VT_BYREF | VT_I4 to
        // VT_I4 gives a plain value.
        hr = s_copyValue(&out, &src);
    } else if ((from & VT_ARRAY) || (type & VT_ARRAY)) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (type == VT_EMPTY) {
        // Any source except an array converts to VT_EMPTY; out is already in that state.
        hr = S_OK;
    } else if (type == VT_NULL || from == VT_NULL || from == VT_ERROR || type == VT_ERROR) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        if ((from == VT_DISPATCH || from == VT_UNKNOWN) && src.punkVal) {
            void* object = nullptr;
            hr = src.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object);
            if (SUCCEEDED(hr)) {
                out.vt = type;
                // QueryInterface returned a counted reference, and out takes it over without
                // another AddRef.
                out.punkVal = static_cast<IUnknown*>(object);
            } else {
                hr = DISP_E_TYPEMISMATCH;
            }
        } else if (from == VT_DISPATCH || from == VT_UNKNOWN) {
            out.vt = type; // a null object stays a null object
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
    } else if (from == VT_DISPATCH || from == VT_UNKNOWN) {
        // an object converts through its value property, as Automation does
        IDispatch* dispatch = nullptr;
        // With VARIANT_NOVALUEPROP, a null object or an object without IDispatch there is no value
        // to ask for. The test order keeps QueryInterface from running on a null pointer.
        if ((flags & VARIANT_NOVALUEPROP) || !src.punkVal ||
            FAILED(src.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            hr = DISP_E_TYPEMISMATCH;
        } else {
            DISPPARAMS none = {nullptr, nullptr, 0, 0};
            VARIANT value;
            VariantInit(&value);
            hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
            dispatch->Release();
            if (SUCCEEDED(hr) && (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN))
                hr = DISP_E_TYPEMISMATCH; // no second round: objects answering objects would loop
            if (SUCCEEDED(hr))
                hr = VariantChangeType(&out, &value, flags | VARIANT_NOVALUEPROP, type);
            else
                hr = DISP_E_TYPEMISMATCH;
            // value owns what Invoke returned, and the nested conversion put its own result in
            // out, so this is cleared on both paths.
            VariantClear(&value);
        }
    } else if (from == VT_EMPTY) {
        if (type == VT_BSTR) {
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(u"", 0);
            hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
        } else {
            // An empty variant counts as zero: 0 for integers, false for VT_BOOL and day zero for
            // VT_DATE.
            hr = s_numberTo({Number::Signed, 0, 0, 0}, type, out, flags);
        }
    } else if (from == VT_BSTR) {
        hr = s_stringTo(src.bstrVal, type, out, flags);
    } else if (from == VT_BOOL && type == VT_BSTR) {
        const bool on = src.boolVal != 0;
        // Without either flag the text is the number Automation uses for a boolean, so true gives
        // "-1".
        const char* text = (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) ? (on ? "True" : "False") : (on ? "-1" : "0");
        out.vt = VT_BSTR;
        out.bstrVal = KvBstrFromUtf8(text);
        hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
    } else if (from == VT_CY && type == VT_BSTR) {
        out.vt = VT_BSTR;
        // Formatted from the 64-bit units, because going through a double would lose digits of
        // large amounts.
        out.bstrVal = KvBstrFromUtf8(s_formatCurrency(src.cyVal.int64));
        hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
    } else if (from == VT_DATE && type == VT_BSTR) {
        const std::string text = s_formatDate(src.date);
        if (text.empty()) {
            hr = DISP_E_OVERFLOW;
        } else {
            out.vt = VT_BSTR;
            out.bstrVal = KvBstrFromUtf8(text);
            hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
    } else if (s_isNumeric(from)) {
        hr = s_numberTo(s_readNumber(src), type, out, flags);
    } else {
        hr = DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) {
        // out may hold a partial result, such as a string type with a null pointer; clearing
        // handles that too.
        VariantClear(&out);
        return hr;
    }
    // dest may be source: the result is complete before the old value goes
    if (dest == source) {
        // A bitwise copy takes over ownership of the old value, so it can be released after dest
        // already holds the result.
        VARIANT old = *dest;
        *dest = out;
        VariantClear(&old);
    } else {
        // dest must be an initialised variant even though its value is discarded, since its type
        // decides what is released.
        VariantClear(dest);
        *dest = out;
    }
    return S_OK;
}

// The locale is ignored, because the conversions use one fixed format for numbers and dates.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID, USHORT flags, VARTYPE type)
{
    return VariantChangeType(dest, source, flags, type);
}
