// One-dimensional SAFEARRAYs of VARIANT, BSTR and bytes. Elements live in one
// calloc'ed block; the descriptor owns it and frees the elements it holds.
#include "ComInterfaces.h"
#include "Variant.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Creates, indexes, copies and frees one-dimensional arrays whose element type is fixed at
// creation. The size table here also decides which types exist: a size of 0 makes SafeArrayCreate
// refuse the type. SafeArrayGetElement and SafeArrayPutElement find their element through s_offset
// and duplicate strings, so a string passed in or out stays the caller's own. SafeArrayAccessData
// instead lends the raw block and raises a lock count that SafeArrayDestroy checks, so each access
// must be paired with an unaccess before the array can be freed.
ULONG s_elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_BSTR: return sizeof(BSTR);
    case VT_UI1: return 1;
    default: return 0;
    }
}

// Releases what the elements own but keeps the block itself. Bytes own nothing, so VT_UI1 falls
// through both branches.
void s_clearElements(SAFEARRAY* a)
{
    const ULONG n = a->rgsabound[0].cElements;
    if (a->vt == VT_VARIANT) {
        auto* items = static_cast<VARIANT*>(a->pvData);
        for (ULONG i = 0; i < n; ++i)
            VariantClear(&items[i]);
    } else if (a->vt == VT_BSTR) {
        auto* items = static_cast<BSTR*>(a->pvData);
        for (ULONG i = 0; i < n; ++i) {
            SysFreeString(items[i]);
            items[i] = nullptr;
        }
    }
}

HRESULT s_offset(SAFEARRAY* a, const LONG* indices, std::size_t& offset)
{
    if (!a || !indices)
        return E_INVALIDARG;
    // Widened to 64 bits so that extreme bounds cannot overflow the subtraction. With lower bound
    // 5 and 3 elements, index 6 gives i = 1, while 4 and 8 are DISP_E_BADINDEX.
    const long long i = (long long)indices[0] - a->rgsabound[0].lLbound;
    if (i < 0 || i >= (long long)a->rgsabound[0].cElements)
        return DISP_E_BADINDEX;
    offset = std::size_t(i) * a->cbElements;
    return S_OK;
}
} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds)
{
    if (dims != 1 || !bounds)
        return nullptr;
    const ULONG size = s_elementSize(type);
    if (!size)
        return nullptr;
    const ULONG count = bounds[0].cElements;
    // Dividing the limit tests count * size without computing a product that could wrap.
    if (count > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!a)
        return nullptr;
    // An empty array still asks for one element, because calloc may answer null for zero bytes and
    // that would look like a failed allocation.
    a->pvData = std::calloc(count ? count : 1, size); // zero is VT_EMPTY and null strings
    if (!a->pvData) {
        std::free(a);
        return nullptr;
    }
    a->cDims = 1;
    a->cbElements = size;
    a->vt = type;
    a->fFeatures = FADF_HAVEVARTYPE | (type == VT_VARIANT ? FADF_VARIANT : type == VT_BSTR ? FADF_BSTR : 0);
    a->rgsabound[0] = bounds[0];
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    const SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a)
{
    if (!a)
        return S_OK;
    // A lock means somebody may still hold the raw pointer, so nothing is freed and the array
    // stays usable.
    if (a->cLocks)
        return DISP_E_ARRAYISLOCKED;
    s_clearElements(a);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* type)
{
    if (!a || !type)
        return E_INVALIDARG;
    *type = a->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound)
{
    if (!a || !bound)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 0 with 3 elements gives 2, and an empty array gives one less
// than its lower bound, here -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound)
{
    if (!a || !bound)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    *bound = LONG((long long)a->rgsabound[0].lLbound + (long long)a->rgsabound[0].cElements - 1);
    return S_OK;
}

// Hands out an independent copy that the caller must free. Whatever value held before is
// overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* a, const LONG* indices, void* value)
{
    std::size_t offset = 0;
    HRESULT hr = s_offset(a, indices, offset);
    if (FAILED(hr))
        return hr;
    if (!value)
        return E_INVALIDARG;
    const char* item = static_cast<const char*>(a->pvData) + offset;
    if (a->vt == VT_VARIANT) {
        auto* out = static_cast<VARIANT*>(value);
        // VariantCopy clears its destination first, so uninitialised caller memory must become
        // VT_EMPTY before that call.
        VariantInit(out);
        return VariantCopy(out, reinterpret_cast<const VARIANT*>(item));
    }
    if (a->vt == VT_BSTR) {
        const BSTR text = *reinterpret_cast<const BSTR*>(item);
        // Copying by byte length keeps embedded null characters, and a null string stays null.
        BSTR copy = text ? SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text)) : nullptr;
        if (text && !copy)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
    }
    std::memcpy(value, item, a->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const LONG* indices, const void* value)
{
    std::size_t offset = 0;
    HRESULT hr = s_offset(a, indices, offset);
    if (FAILED(hr))
        return hr;
    char* item = static_cast<char*>(a->pvData) + offset;
    if (a->vt == VT_VARIANT) {
        if (!value)
            return E_INVALIDARG;
        return VariantCopy(reinterpret_cast<VARIANT*>(item), static_cast<const VARIANT*>(value));
    }
    if (a->vt == VT_BSTR) {
        // the value is the BSTR itself (null allowed), as Windows takes it
        const BSTR text = const_cast<BSTR>(static_cast<const OLECHAR*>(value));
        BSTR copy = text ? SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text)) : nullptr;
        // The old string is still in its slot here, so running out of memory leaves the element
        // unchanged.
        if (text && !copy)
            return E_OUTOFMEMORY;
        BSTR* slot = reinterpret_cast<BSTR*>(item);
        SysFreeString(*slot);
        *slot = copy;
        return S_OK;
    }
    if (!value)
        return E_INVALIDARG;
    std::memcpy(item, value, a->cbElements);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* a)
{
    if (!a)
        return E_INVALIDARG;
    ++a->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a)
{
    if (!a)
        return E_INVALIDARG;
    // An unlock without a matching lock is refused; the count would otherwise wrap and block
    // SafeArrayDestroy.
    if (!a->cLocks)
        return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data)
{
    if (!a || !data)
        return E_INVALIDARG;
    // The data pointer skips the index check and ownership handling of the element calls, so
    // strings written through it belong to the array.
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!source || !copy)
        return E_INVALIDARG;
    *copy = nullptr;
    SAFEARRAY* a = SafeArrayCreate(source->vt, 1, source->rgsabound);
    if (!a)
        return E_OUTOFMEMORY;
    const ULONG n = source->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        // Element calls take indices counted from the lower bound: with lower bound 5, i = 2
        // becomes index 7.
        const LONG index = LONG(source->rgsabound[0].lLbound + (long long)i);
        HRESULT hr = S_OK;
        if (source->vt == VT_BSTR)
            hr = SafeArrayPutElement(a, &index, static_cast<BSTR*>(source->pvData)[i]);
        else if (source->vt == VT_VARIANT)
            hr = SafeArrayPutElement(a, &index, &static_cast<VARIANT*>(source->pvData)[i]);
        else
            std::memcpy(a->pvData, source->pvData, std::size_t(n) * source->cbElements);
        if (FAILED(hr)) {
            // The elements not yet reached are still zero from calloc, so a half-filled copy can
            // be destroyed like a complete one.
            SafeArrayDestroy(a);
            return hr;
        }
        // The first pass already copied all bytes in one block. An empty array never enters the
        // loop.
        if (source->vt == VT_UI1)
            break;
    }
    *copy = a;
    return S_OK;
}
