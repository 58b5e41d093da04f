// CDMFCEngine: the script object "engine" (IDispatchEx): its fixed members,
// the controls under their names, the script message box, script timers and
// createControl. Arguments arrive last first, as Active Scripting passes them.
#include "CDMFCEngine.h"

#include <MessageBoxService.h>
#include <TextConv.h>
#include <com/DispatchTable.h>
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>
#include <shared/OmnivellObjectFactory.h>

namespace {

// Answers a script's calls on the engine object by number. GetDispID turns a name into an id,
// looking through the named controls first and then the fixed members, and InvokeEx hands that id
// to _invoke, whose switch serves the fixed members and whose closing loop serves the controls.
// The fixed ids stay below kFirstControl, since GetMemberProperties tells controls from fixed
// members by that bound. Members that take arguments check their count before reading them through
// s_arg, which does no bounds check. A control made by createControl gets this object as its
// engine before its own Create runs.
enum : DISPID {
    kMessageBox = 11,
    kClose = 12,
    kVocabra = 13,
    kCreateControl = 14,
    kApplyTheme = 15,
    kRootPath = 16,
    kWindowHandle = 17,
    kAddShutdownHandler = 18,
    kRemoveShutdownHandler = 19,
    kSetTimer = 20,
    kObjectLoader = 22,
    kApplyThemeWithColor = 23,
    kFirstControl = 100,
};

// Names and kinds only: the bridge defines one global per member from them;
// calls come through InvokeEx.
constexpr DispMember kMembers[] = {
    {"MessageBox", kMessageBox, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"Close", kClose, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"vocabra", kVocabra, DISPATCH_PROPERTYGET, nullptr, 0, -1, VT_DISPATCH, {}, nullptr},
    {"createControl", kCreateControl, DISPATCH_METHOD, nullptr, 0, -1, VT_DISPATCH, {}, nullptr},
    {"applyTheme", kApplyTheme, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"rootPath", kRootPath, DISPATCH_PROPERTYGET, nullptr, 0, -1, VT_BSTR, {}, nullptr},
    {"WindowHandle", kWindowHandle, DISPATCH_PROPERTYGET, nullptr, 0, -1, VT_UI4, {}, nullptr},
    {"addShutdownHandler", kAddShutdownHandler, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"removeShutdownHandler", kRemoveShutdownHandler, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"SetTimer", kSetTimer, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
    {"objectLoader", kObjectLoader, DISPATCH_PROPERTYGET, nullptr, 0, -1, VT_DISPATCH, {}, nullptr},
    {"applyThemeWithColor", kApplyThemeWithColor, DISPATCH_METHOD, nullptr, 0, -1, VT_EMPTY, {}, nullptr},
};
// The count comes from the array itself, so a new row in kMembers needs no second edit here. The
// row's id must also get a case in _invoke, otherwise the name resolves but the call ends in
// DISP_E_MEMBERNOTFOUND.
constexpr DispInterface kEngineTable{&IID_IDispatchEx, "engine", kMembers, unsigned(std::size(kMembers))};

// Argument i of the script call (0: the first) from the reversed list.
VARIANT& s_arg(DISPPARAMS* params, UINT i) { return params->rgvarg[params->cArgs - 1 - i]; }

} // namespace

// The table has static storage, so the pointer stays valid for the life of the program and the
// caller must not free it.
HRESULT CDMFCEngine::GetDispInterface(const DispInterface** table) noexcept
{
    if (!table)
        return E_POINTER;
    *table = &kEngineTable;
    return S_OK;
}

// A count of zero tells callers that there is no type information to ask for, in step with the
// E_NOTIMPL of GetTypeInfo; names are resolved through GetIDsOfNames or GetDispID instead.
HRESULT CDMFCEngine::GetTypeInfoCount(UINT* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CDMFCEngine::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CDMFCEngine::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // GetDispID expects a BSTR, which carries its length in front of the text, while names[0] is a
    // plain zero-terminated string, so it is copied first. Only this first name, the member's own,
    // is resolved.
    CComBSTR name(names[0]);
    return GetDispID(name, 0, ids);
}

HRESULT CDMFCEngine::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT*) noexcept
{
    return InvokeEx(id, locale, flags, params, result, exception, nullptr);
}

// The flags argument is ignored: a request for a case-sensitive match changes nothing, and a
// request to create a missing name still ends in DISP_E_UNKNOWNNAME.
HRESULT CDMFCEngine::GetDispID(BSTR name, DWORD, DISPID* id) noexcept
{
    if (!id)
        return E_POINTER;
    *id = DISPID_UNKNOWN;
    const std::u16string_view wanted = KvBstrView(name);
    // Controls come before the fixed members, so a control named "Close" hides the engine's own
    // Close from a lookup by name. Controls without a name are passed over, so an empty name
    // cannot pick one of them.
    for (const ControlEntry& entry : m_controls)
        if (SysStringLen(entry.name) > 0 && KvOmnivellNameEquals(KvBstrView(entry.name), wanted)) {
            *id = entry.id;
            return S_OK;
        }
    for (const DispMember& member : kMembers)
        if (KvOmnivellNameEquals(utf8ToUtf16(member.name), wanted)) {
            *id = member.id;
            return S_OK;
        }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CDMFCEngine::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              IServiceProvider*) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // An empty argument list stands in for a null params, so _invoke and its helpers can read
        // cArgs without testing the pointer.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return _invoke(id, flags, params ? params : &none, result);
    });
}

HRESULT CDMFCEngine::_invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // The result is initialized, not cleared: whatever the caller left in it is treated as
    // uninitialized memory and is not released. Every case can then return early and leave a valid
    // VT_EMPTY behind.
    if (result)
        VariantInit(result);
    // Script engines may set the method and the get bit together, so each bit is tested on its own
    // and the flags are never compared as a whole.
    const bool get = flags & DISPATCH_PROPERTYGET;
    const bool method = flags & DISPATCH_METHOD;
    switch (id) {
    case kMessageBox:
        return _showMessageBox(params, result);
    case kClose:
        // Without a host there is nothing to close, and the call still reports success.
        if (IDialogHost* host = _host())
            host->postClose();
        return S_OK;
    case kVocabra:
        if (get && result) {
            result->vt = VT_DISPATCH;
            // The pointer is null before QueryInterface runs, so a missing or refusing object
            // reaches the script as a null object. When it succeeds, the reference it adds belongs
            // to the caller, who releases it with the variant.
            result->pdispVal = nullptr;
            if (m_vocabra)
                m_vocabra->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
        }
        return S_OK;
    case kCreateControl:
        if (!method)
            return DISP_E_MEMBERNOTFOUND;
        return _scriptCreateControl(params, result);
    case kApplyTheme:
    case kApplyThemeWithColor:
        return method ? S_FALSE : DISP_E_MEMBERNOTFOUND; // no theme service
    case kRootPath:
        if (get && result) {
            result->vt = VT_BSTR;
            result->bstrVal = KvBstrFromUtf8(m_rootPath);
        }
        return S_OK;
    case kWindowHandle:
        if (get && result) {
            result->vt = VT_UI4;
            result->ulVal = m_windowHandle;
        }
        return S_OK;
    case kAddShutdownHandler: {
        if (!method)
            return DISP_E_UNKNOWNNAME;
        if (params->cArgs != 2)
            return DISP_E_BADPARAMCOUNT;
        CComVariant name;
        // The name may be anything that converts to a string, but the handler must already be an
        // object; no conversion is tried for it.
        if (FAILED(VariantChangeType(&name, &s_arg(params, 0), 0, VT_BSTR)) || s_arg(params, 1).vt != VT_DISPATCH)
            return DISP_E_BADVARTYPE;
        return E_FAIL; // no shutdown service
    }
    case kRemoveShutdownHandler:
        if (!method)
            return DISP_E_UNKNOWNNAME;
        return params->cArgs ? DISP_E_BADPARAMCOUNT : S_OK;
    case kSetTimer:
        // A wrong argument count is answered here, so _scriptSetTimer may read arguments 0 to 3
        // without a check of its own.
        if (params->cArgs != 4)
            return DISP_E_UNKNOWNNAME;
        return _scriptSetTimer(params);
    case kObjectLoader:
        if (get && result) {
            result->vt = VT_DISPATCH;
            result->pdispVal = nullptr;
            if (m_objectLoader)
                m_objectLoader->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
        }
        return S_OK;
    default:
        break;
    }
    // The flags play no part for controls: a get and a call both hand out the control's IDispatch.
    for (const ControlEntry& named : m_controls)
        if (named.id == id) {
            // of names that differ only in case, the first completed control answers
            const ControlEntry* first = &named;
            // GetNextDispID also lists the ids of later spellings, so such an id can arrive here
            // directly. With "Ok" as 100 and "OK" as 101, a call with 101 is answered by the
            // control of 100, the same one GetDispID finds for either spelling.
            for (const ControlEntry& entry : m_controls)
                if (KvOmnivellNameEquals(KvBstrView(entry.name), KvBstrView(named.name))) {
                    first = &entry;
                    break;
                }
            const ControlEntry& entry = *first;
            if (result) {
                result->vt = VT_DISPATCH;
                result->pdispVal = nullptr;
                entry.control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
            }
            return S_OK;
        }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CDMFCEngine::_showMessageBox(DISPPARAMS* params, VARIANT* result)
{
    if (params->cArgs < 1 || params->cArgs > 4)
        return DISP_E_BADPARAMCOUNT;
    // Optional arguments that were not passed stay VT_EMPTY, and the call below uses that to
    // choose an empty caption and a type of 0.
    CComVariant text, caption, type;
    if (FAILED(VariantChangeType(&text, &s_arg(params, 0), 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
    if (params->cArgs > 1 && FAILED(VariantChangeType(&caption, &s_arg(params, 1), 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
    if (params->cArgs > 2 && FAILED(VariantChangeType(&type, &s_arg(params, 2), 0, VT_UI4)))
        return DISP_E_TYPEMISMATCH;
    if (params->cArgs > 3) {
        // The fourth argument is converted only to reject a wrong type; its value is not used.
        CComVariant owner;
        if (FAILED(VariantChangeType(&owner, &s_arg(params, 3), 0, VT_UI4)))
            return DISP_E_TYPEMISMATCH;
    }
    // the box service owns the choice of window: the active one
    const int answer = KvMessageBox(KvBstrToUtf8(text.bstrVal).c_str(),
                                    caption.vt == VT_BSTR ? KvBstrToUtf8(caption.bstrVal).c_str() : "",
                                    type.vt == VT_UI4 ? UINT(type.ulVal) : 0);
    if (result) {
        result->vt = VT_I4;
        result->lVal = answer;
    }
    return S_OK;
}

HRESULT CDMFCEngine::_scriptSetTimer(DISPPARAMS* params)
{
    CComVariant id, milliseconds, runOnce;
    // With four arguments the id sits in rgvarg[3], the milliseconds in rgvarg[2], the run-once
    // flag in rgvarg[1] and the handler in rgvarg[0]. The first three are converted, so a script
    // may pass numbers as text.
    if (FAILED(VariantChangeType(&id, &s_arg(params, 0), 0, VT_I4)) ||
        FAILED(VariantChangeType(&milliseconds, &s_arg(params, 1), 0, VT_I4)) ||
        FAILED(VariantChangeType(&runOnce, &s_arg(params, 2), 0, VT_BOOL)))
        return DISP_E_TYPEMISMATCH;
    const VARIANT& handler = s_arg(params, 3);
    if (handler.vt != VT_DISPATCH || !handler.pdispVal)
        return DISP_E_TYPEMISMATCH;
    // Negative values are refused before the cast to UINT, which would turn an id of -1 into
    // 4294967295.
    if (id.lVal < 0 || milliseconds.lVal < 0)
        return E_INVALIDARG;
    return SetTimer(UINT(id.lVal), milliseconds.lVal, runOnce.boolVal, handler.pdispVal);
}

HRESULT CDMFCEngine::_scriptCreateControl(DISPPARAMS* params, VARIANT* result)
{
    if (params->cArgs != 2)
        return DISP_E_BADPARAMCOUNT;
    const VARIANT& name = s_arg(params, 0);
    const VARIANT& parentArg = s_arg(params, 1);
    // Unlike the message box, nothing is converted here: the name must be a string already and the
    // parent an object that also offers IDControl.
    if (name.vt != VT_BSTR || parentArg.vt != VT_DISPATCH || !parentArg.pdispVal)
        return DISP_E_BADVARTYPE;
    CComPtr<IDControl> parent;
    if (FAILED(parentArg.pdispVal->QueryInterface(IID_IDControl, reinterpret_cast<void**>(&parent.p))))
        return DISP_E_BADVARTYPE;
    const auto it = m_registry.find(KvBstrToUtf8(name.bstrVal));
    if (it == m_registry.end())
        return DISP_E_MEMBERNOTFOUND;
    if (!m_objectLoader)
        return E_FAIL; // nothing can make a registered control
    CComPtr<IDControl> control;
    HRESULT hr = E_FAIL;
    // The modules are tried in this order and the first one that makes the object wins, so a
    // failure in an earlier module is not an error. If all fail, the caller gets the result of the
    // last. An object that is made but lacks IDControl ends the search with that error.
    for (const char16_t* module : {kFennickModule, kPaneronModule, kFennickSimpleModule}) {
        CComPtr<IDispatch> made;
        CComBSTR moduleName(module), objectName(it->second.progId);
        hr = m_objectLoader->CreateObject(moduleName, objectName, &made);
        if (SUCCEEDED(hr) && made) {
            hr = made.QueryInterface(&control.p);
            break;
        }
    }
    if (FAILED(hr) || !control)
        return FAILED(hr) ? hr : E_FAIL;
    IDialogHost* host = _host();
    const int commandId = host ? host->nextCommandId() : 0;
    if (host)
        host->registerControl(control, commandId);
    // The engine has to be set before Create, because a control may need it there:
    // CDTabCtrl::Create fails without an engine to give it the object loader.
    control->SetEngine(static_cast<IDispatchEx*>(this));
    VARIANT_BOOL created = VARIANT_FALSE;
    control->Create(nullptr, parent, commandId, &created);
    // The flag decides, not the HRESULT of Create; it starts as false, so a control that never
    // sets it counts as not created.
    if (!created)
        return E_FAIL;
    if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = nullptr;
        control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
    }
    return S_OK;
}

HRESULT CDMFCEngine::DeleteMemberByName(BSTR, DWORD) noexcept { return E_NOTIMPL; }
HRESULT CDMFCEngine::DeleteMemberByDispID(DISPID) noexcept { return E_NOTIMPL; }

HRESULT CDMFCEngine::GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) noexcept
{
    if (!properties)
        return E_POINTER;
    *properties = 0;
    if (id == 121 || id >= kFirstControl) { // the controls read as properties
        if (fetch & fdexPropCanGet)
            *properties = fdexPropCanGet;
        return S_OK;
    }
    return E_NOTIMPL;
}

// Only controls can be named from their id; a fixed member's id gives DISP_E_UNKNOWNNAME.
HRESULT CDMFCEngine::GetMemberName(DISPID id, BSTR* name) noexcept
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    for (const ControlEntry& entry : m_controls)
        if (entry.id == id) {
            *name = entry.name.Copy();
            return S_OK;
        }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CDMFCEngine::GetNextDispID(DWORD, DISPID id, DISPID* next) noexcept
{
    if (!next)
        return E_POINTER;
    *next = DISPID_UNKNOWN;
    // the named controls in list order (each spelling becomes a global of the script)
    bool after = id == DISPID_STARTENUM;
    for (const ControlEntry& entry : m_controls) {
        // The test comes before the id comparison below, so the walk returns the entry after id
        // and not id itself. With 100 named, 101 unnamed and 102 named, the call after 100 gives
        // 102, and the call after 102 gives S_FALSE.
        if (after && SysStringLen(entry.name) > 0) {
            *next = entry.id;
            return S_OK;
        }
        if (entry.id == id)
            after = true;
    }
    return S_FALSE;
}

HRESULT CDMFCEngine::GetNameSpaceParent(IUnknown** parent) noexcept
{
    if (parent)
        *parent = nullptr;
    return E_NOTIMPL;
}
