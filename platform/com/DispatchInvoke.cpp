// Invoke from a member table: arguments arrive reversed in rgvarg, are put in
// declaration order, coerced with VariantChangeType into one slot per
// parameter, the member's thunk calls the C++ method, and out slots go back to
// the caller's by-reference variants and the result. Slots are owned here.
#include "DispatchTable.h"
#include "ErrorInfo.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

// Folds only A-Z, which is enough because table names are plain char strings; any other UTF-16
// unit is returned unchanged and must match exactly.
char16_t s_fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Both sides are folded, so "Count" matches u"COUNT". The length test comes before name[i] is
// read, because a string_view has no terminator to stop at.
bool s_sameName(const char* ascii, std::u16string_view name)
{
    std::size_t i = 0;
    for (; ascii[i]; ++i)
        if (i >= name.size() || s_fold(char16_t((unsigned char)ascii[i])) != s_fold(name[i]))
            return false;
    // The table name has ended here; leftover characters in `name` mean it was only a prefix, as
    // with "Count" against u"CountAll".
    return i == name.size();
}

// Automation's marker for an argument skipped in the middle of a call. It still occupies its
// position in rgvarg, so later arguments keep theirs.
bool s_isMissing(const VARIANT& v)
{
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// Writes `value` (owned, consumed) into the caller's by-reference variant,
// freeing what the referenced variable held before.
HRESULT s_storeByRef(VARIANT& target, VARIANT& value)
{
    const VARTYPE base = target.vt & ~VT_BYREF;
    // A referenced VARIANT can hold any type, so the value moves in without conversion. Resetting
    // `value` afterwards leaves one owner; otherwise the slot's destructor would free the same
    // contents again.
    if (base == VT_VARIANT) {
        VariantClear(target.pvarVal);
        *target.pvarVal = value;
        VariantInit(&value);
        return S_OK;
    }
    // The conversion goes to a temporary first, so a failed one leaves the caller's variable with
    // its old contents.
    VARIANT converted;
    VariantInit(&converted);
    // Arrays are not converted: the element type has to match exactly, so a VT_ARRAY|VT_I4 value
    // does not fit a VT_ARRAY|VT_VARIANT reference.
    HRESULT hr = (base & VT_ARRAY) ? ((value.vt == base) ? VariantCopy(&converted, &value) : DISP_E_TYPEMISMATCH)
                                   : VariantChangeType(&converted, &value, 0, base);
    // `value` is consumed on failure too. VariantClear leaves it VT_EMPTY, so a later clear of the
    // slot does nothing.
    VariantClear(&value);
    if (FAILED(hr))
        return hr;
    if (base & VT_ARRAY) {
        SafeArrayDestroy(*target.pparray);
        *target.pparray = converted.parray;
        return S_OK;
    }
    // Plain values are copied over the old ones. Strings and interface pointers free or release
    // the old one first, then take over the reference held by `converted`, which is therefore not
    // cleared on those paths.
    switch (base) {
    case VT_I1: *target.pcVal = converted.cVal; break;
    case VT_UI1: *target.pbVal = converted.bVal; break;
    case VT_I2: *target.piVal = converted.iVal; break;
    case VT_UI2: *target.puiVal = converted.uiVal; break;
    case VT_I4: *target.plVal = converted.lVal; break;
    case VT_UI4: *target.pulVal = converted.ulVal; break;
    case VT_INT: *target.pintVal = converted.intVal; break;
    case VT_UINT: *target.puintVal = converted.uintVal; break;
    case VT_I8: *target.pllVal = converted.llVal; break;
    case VT_UI8: *target.pullVal = converted.ullVal; break;
    case VT_R4: *target.pfltVal = converted.fltVal; break;
    case VT_R8: *target.pdblVal = converted.dblVal; break;
    case VT_DATE: *target.pdate = converted.date; break;
    case VT_CY: *target.pcyVal = converted.cyVal; break;
    case VT_BOOL: *target.pboolVal = converted.boolVal ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: *target.pscode = converted.scode; break;
    case VT_BSTR:
        SysFreeString(*target.pbstrVal);
        *target.pbstrVal = converted.bstrVal;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (*target.ppunkVal)
            (*target.ppunkVal)->Release();
        *target.ppunkVal = converted.punkVal;
        break;
    default:
        // Nothing took ownership on this path, so the temporary has to be freed here.
        VariantClear(&converted);
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

// Fills the slot of in-parameter `index` from the caller's argument (null: left out).
HRESULT s_fillIn(const DispMember& m, unsigned index, const VARIANT* arg, VARIANT& slot)
{
    const VARTYPE vt = m.params[index].vt;
    if (!arg || s_isMissing(*arg)) {
        if (!m.isOptional(index))
            return DISP_E_PARAMNOTOPTIONAL;
        const char* text = m.defaultText(index);
        if (!text) {
            if (vt == VT_VARIANT) {
                slot.vt = VT_ERROR;
                slot.scode = DISP_E_PARAMNOTFOUND;
                return S_OK;
            }
            // Converting VT_EMPTY yields the type's zero value: 0, False or an empty string. An
            // array parameter has no such conversion and its slot stays empty.
            VARIANT empty;
            VariantInit(&empty);
            return vt == VT_ARRAY ? S_OK : VariantChangeType(&slot, &empty, 0, vt);
        }
        // The default starts as a string and is parsed like a caller's argument: "-1" for a VT_I4
        // parameter becomes the number -1, while a VARIANT parameter receives the string itself.
        CComVariant value(text);
        if (vt == VT_VARIANT)
            return value.Detach(&slot);
        return VariantChangeType(&slot, &value, 0, vt);
    }
    // VariantCopyInd follows a by-reference argument, so the slot owns a copy of the value instead
    // of pointing into the caller's variable.
    if (vt == VT_VARIANT)
        return VariantCopyInd(&slot, arg);
    if (vt == VT_ARRAY) {
        VARIANT plain;
        VariantInit(&plain);
        const HRESULT hr = VariantCopyInd(&plain, arg);
        if (FAILED(hr))
            return hr;
        if (!(plain.vt & VT_ARRAY)) {
            VariantClear(&plain);
            return DISP_E_TYPEMISMATCH;
        }
        // The struct copy hands the array to the slot; clearing `plain` here would free it.
        slot = plain;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(&slot, arg, 0, vt);
    // Overflow stays distinct, for instance 70000 passed to a VT_I2 parameter; every other
    // conversion failure is reported as a type mismatch.
    if (FAILED(hr))
        return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    return S_OK;
}

// Owns one variant per parameter, result included. The destructor clears them on every return
// path, so a value moved out must leave its slot reinitialised.
struct Slots {
    std::vector<VARIANT> values;
    explicit Slots(unsigned n) : values(n)
    {
        for (VARIANT& v : values)
            VariantInit(&v);
    }
    ~Slots()
    {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
};

} // namespace

HRESULT KvDispGetIDsOfNames(const DispInterface& table, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (!names || !ids)
        return E_INVALIDARG;
    if (count == 0)
        return S_OK;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    // A null name is tested first because a string_view cannot be built from a null pointer.
    const DispMember* m = names[0] ? KvDispFindMember(table, std::u16string_view(names[0])) : nullptr;
    if (!m)
        return DISP_E_UNKNOWNNAME;
    ids[0] = m->id;
    // With more than one name, ids[0] is still valid and the rest stay DISPID_UNKNOWN, although
    // the call reports failure.
    return count > 1 ? DISP_E_UNKNOWNNAME : S_OK; // parameter names are not kept
}

const DispMember* KvDispFindMember(const DispInterface& table, std::u16string_view name)
{
    // The first match in table order decides the DISPID, so a property's get and put entries under
    // one name need the same id.
    for (unsigned i = 0; i < table.count; ++i)
        if (s_sameName(table.members[i].name, name))
            return &table.members[i];
    return nullptr;
}

const DispMember* KvDispFindMember(const DispInterface& table, DISPID id, WORD flags)
{
    const DispMember* method = nullptr;
    const DispMember* get = nullptr;
    const DispMember* put = nullptr;
    const DispMember* putRef = nullptr;
    for (unsigned i = 0; i < table.count; ++i) {
        const DispMember& m = table.members[i];
        if (m.id != id)
            continue;
        if (m.kind == DISPATCH_METHOD && !method)
            method = &m;
        else if (m.kind == DISPATCH_PROPERTYGET && !get)
            get = &m;
        else if (m.kind == DISPATCH_PROPERTYPUT && !put)
            put = &m;
        else if (m.kind == DISPATCH_PROPERTYPUTREF && !putRef)
            putRef = &m;
    }
    // The order of these tests settles combined flags. DISPATCH_METHOD|DISPATCH_PROPERTYGET
    // prefers a method and falls back to the getter; a put and a put-by-reference each stand in
    // for the other when only one exists.
    if (flags & DISPATCH_PROPERTYPUTREF)
        return putRef ? putRef : put;
    if (flags & DISPATCH_PROPERTYPUT)
        return put ? put : putRef;
    if (flags & DISPATCH_METHOD)
        return method ? method : get; // "obj.count()" reads the property
    if (flags & DISPATCH_PROPERTYGET)
        return get;
    return nullptr;
}

WORD KvDispMemberKinds(const DispInterface& table, DISPID id)
{
    // A readable and writable property has two entries with one id, giving
    // DISPATCH_PROPERTYGET|DISPATCH_PROPERTYPUT, 2|4 = 6.
    WORD kinds = 0;
    for (unsigned i = 0; i < table.count; ++i)
        if (table.members[i].id == id)
            kinds |= table.members[i].kind;
    return kinds;
}

HRESULT KvDispInvoke(const DispInterface& table, void* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    if (params->cArgs && !params->rgvarg)
        return E_INVALIDARG;
    const DispMember* m = KvDispFindMember(table, id, flags);
    if (!m || !m->invoke)
        return DISP_E_MEMBERNOTFOUND;

    // Taken from the member found, not from `flags`, since the lookup may have substituted one
    // kind for another.
    const bool isPut = m->kind == DISPATCH_PROPERTYPUT || m->kind == DISPATCH_PROPERTYPUTREF;
    if (params->cNamedArgs) {
        // the only named argument Automation defines for us: the value of a property put
        if (!isPut || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }

    // The result parameter is not counted as an argument: three parameters with retval 2 accept at
    // most two, and the value comes back through `result`.
    const unsigned declared = m->retval >= 0 ? m->paramCount - 1 : m->paramCount;
    const unsigned given = params->cArgs;
    if (given > declared)
        return DISP_E_BADPARAMCOUNT;

    Slots slots(m->paramCount);
    std::vector<VARIANT*> byRefTargets(m->paramCount, nullptr);
    for (unsigned j = 0; j < declared; ++j) {
        // With three arguments, parameter 0 reads rgvarg[2] and parameter 2 reads rgvarg[0]. A
        // put's value sits in rgvarg[0], so it lands in the last parameter whether named or not.
        VARIANT* arg = j < given ? &params->rgvarg[given - 1 - j] : nullptr;
        if (m->params[j].flags & KvParamOut) {
            // an out argument left out, or passed by value, is written to a scratch slot
            if (arg && (arg->vt & VT_BYREF) && arg->byref)
                byRefTargets[j] = arg;
            continue;
        }
        // A required argument missing from the end is a count error; one skipped with the missing
        // marker reaches s_fillIn and gives DISP_E_PARAMNOTOPTIONAL.
        if (!arg && !m->isOptional(j))
            return DISP_E_BADPARAMCOUNT;
        const HRESULT hr = s_fillIn(*m, j, arg, slots.values[j]);
        if (FAILED(hr)) {
            // The reported index is a position in rgvarg, not in the declaration: with three
            // arguments, a bad first one is reported as 2.
            if (argError && arg)
                *argError = given - 1 - j;
            return hr;
        }
    }

    // error information left from an earlier failure must not describe this call
    SetErrorInfo(0, nullptr);
    HRESULT hr;
    try {
        hr = m->invoke(self, slots.values.data());
    } catch (...) {
        hr = E_UNEXPECTED; // a member must not throw; never let it cross the call
    }
    // Nothing is written to the caller's references or `result` after a failure; out values
    // already in the slots are freed with them.
    if (FAILED(hr)) {
        if (exception) {
            KvFillExcepInfo(exception, hr);
            return DISP_E_EXCEPTION;
        }
        return hr;
    }

    for (unsigned j = 0; j < declared; ++j)
        if (byRefTargets[j]) {
            const HRESULT storeResult = s_storeByRef(*byRefTargets[j], slots.values[j]);
            if (FAILED(storeResult)) {
                if (argError)
                    *argError = given - 1 - j;
                return storeResult;
            }
        }
    if (result) {
        // `result` is treated as uninitialised memory, so its previous contents are not freed. The
        // slot is reset after the move to keep a single owner.
        VariantInit(result);
        if (m->retval >= 0) {
            *result = slots.values[unsigned(m->retval)];
            VariantInit(&slots.values[unsigned(m->retval)]);
            // A result declared as VARIANT* skips the scalar writer that normalises booleans, so
            // it is done here for that case as well.
            if (result->vt == VT_BOOL)
                result->boolVal = result->boolVal ? VARIANT_TRUE : VARIANT_FALSE;
        }
    }
    // Success codes other than S_OK, such as S_FALSE, reach the caller unchanged.
    return hr;
}

HRESULT KvDispGetMemberKinds(IDispatch* object, DISPID id, WORD* kinds)
{
    if (!object || !kinds)
        return E_POINTER;
    *kinds = 0;
    CComQIPtr<IDispatchMembers> members(object);
    const DispInterface* table = nullptr;
    // A table is authoritative: an id it lacks gives DISP_E_MEMBERNOTFOUND without asking
    // IDispatchEx.
    if (members && SUCCEEDED(members->GetDispInterface(&table)) && table) {
        *kinds = KvDispMemberKinds(*table, id);
        return *kinds ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    CComQIPtr<IDispatchEx> ex(object);
    if (!ex)
        return E_NOTIMPL;
    DWORD props = 0;
    const HRESULT hr = ex->GetMemberProperties(id, fdexPropCanGet | fdexPropCanPut | fdexPropCanPutRef | fdexPropCanCall, &props);
    if (FAILED(hr))
        return hr;
    if (props & fdexPropCanCall)
        *kinds |= DISPATCH_METHOD;
    if (props & fdexPropCanGet)
        *kinds |= DISPATCH_PROPERTYGET;
    if (props & fdexPropCanPut)
        *kinds |= DISPATCH_PROPERTYPUT;
    if (props & fdexPropCanPutRef)
        *kinds |= DISPATCH_PROPERTYPUTREF;
    return S_OK;
}

namespace {
// Holds bare pointers, so a registered table must outlive its use; nothing here removes one.
struct TableRegistry {
    std::mutex lock; // modules may load on any thread
    std::vector<const DispInterface*> tables;
};
TableRegistry& s_tables()
{
    // Built on first use, so tables registered by static initialisers in other files work whatever
    // order those run in.
    static TableRegistry s_registry; // owned by the platform library, lives for the process
    return s_registry;
}
} // namespace

bool KvRegisterDispInterface(const DispInterface* table)
{
    if (!table || !table->iid)
        return false;
    TableRegistry& r = s_tables();
    // The lock spans both the duplicate check and the insertion, so two threads cannot add the
    // same interface id twice.
    std::lock_guard guard(r.lock);
    for (const DispInterface* t : r.tables)
        if (*t->iid == *table->iid)
            return true; // first registration wins (the same header seen by two modules)
    r.tables.push_back(table);
    return true;
}

const DispInterface* KvFindDispInterface(REFIID iid)
{
    TableRegistry& r = s_tables();
    std::lock_guard guard(r.lock);
    for (const DispInterface* t : r.tables)
        if (*t->iid == iid)
            return t;
    return nullptr;
}
