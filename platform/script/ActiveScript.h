// ActiveScript: the Active Scripting interfaces a script host talks to
// (IActiveScript, IActiveScriptParse, its site IActiveScriptSite and the error
// it receives, IActiveScriptError), their flags, and the JScript engine's class.
// Only the members our hosts call are declared. User-interface thread only.
#pragma once

#include <com/ComInterfaces.h>

enum SCRIPTSTATE : int {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
    SCRIPTSTATE_INITIALIZED = 5,
};

// AddNamedItem flags.
constexpr DWORD SCRIPTITEM_ISVISIBLE = 0x2;     // the item's name is a global of the script
constexpr DWORD SCRIPTITEM_ISSOURCE = 0x4;      // `function item::event()` handlers connect to its events
constexpr DWORD SCRIPTITEM_GLOBALMEMBERS = 0x8; // the item's members are globals of the script
constexpr DWORD SCRIPTITEM_ISPERSISTENT = 0x40;
constexpr DWORD SCRIPTITEM_CODEONLY = 0x200;
constexpr DWORD SCRIPTITEM_NOCODE = 0x400;

// GetItemInfo masks.
constexpr DWORD SCRIPTINFO_IUNKNOWN = 0x1;
constexpr DWORD SCRIPTINFO_ITYPEINFO = 0x2;

// ParseScriptText flags.
constexpr DWORD SCRIPTTEXT_DELAYEXECUTION = 0x1;
constexpr DWORD SCRIPTTEXT_ISVISIBLE = 0x2;
constexpr DWORD SCRIPTTEXT_ISEXPRESSION = 0x20;
constexpr DWORD SCRIPTTEXT_ISPERSISTENT = 0x40;

// A script error that the site was told about (compile errors and uncaught run-time errors).
constexpr HRESULT SCRIPT_E_REPORTED = HRESULT(0x80020101u);
constexpr HRESULT OLESCRIPT_E_SYNTAX = HRESULT(0x80020101u);

// The error handed to IActiveScriptSite::OnScriptError, valid for that call.
// Lines and character positions are zero-based; the line counts from the
// starting line given to ParseScriptText.
KV_DEFINE_IID(IActiveScriptError, "EAE1BA61-A4ED-11CF-8F20-00805F2CD064")
struct IActiveScriptError : IUnknown {
    virtual HRESULT GetExceptionInfo(EXCEPINFO* exception) = 0;
    virtual HRESULT GetSourcePosition(DWORD* sourceContext, ULONG* line, LONG* charPosition) = 0;
    virtual HRESULT GetSourceLineText(BSTR* line) = 0;

protected:
    ~IActiveScriptError() = default;
};

KV_DEFINE_IID(IActiveScriptSite, "DB01A1E3-A42B-11CF-8F20-00805F2CD064")
struct IActiveScriptSite : IUnknown {
    virtual HRESULT GetLCID(LCID* locale) = 0;
    // The object of a named item (mask SCRIPTINFO_IUNKNOWN); type information is not used here.
    virtual HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetDocVersionString(BSTR* version) = 0;
    virtual HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
    virtual HRESULT OnScriptError(IActiveScriptError* error) = 0;
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;

protected:
    ~IActiveScriptSite() = default;
};

KV_DEFINE_IID(IActiveScript, "BB1A2AE1-A4F9-11CF-8F20-00805F2CD064")
struct IActiveScript : IUnknown {
    virtual HRESULT SetScriptSite(IActiveScriptSite* site) = 0;
    virtual HRESULT GetScriptSite(REFIID riid, void** site) = 0;
    virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE* state) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) = 0;
    // null or empty item: the script's global object.
    virtual HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) = 0;

protected:
    ~IActiveScript() = default;
};

KV_DEFINE_IID(IActiveScriptParse, "BB1A2AE2-A4F9-11CF-8F20-00805F2CD064")
struct IActiveScriptParse : IUnknown {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                                    DWORD sourceContextCookie, ULONG startingLineNumber, DWORD flags,
                                    VARIANT* result, EXCEPINFO* exception) = 0;

protected:
    ~IActiveScriptParse() = default;
};

// The JScript engine: ProgID "JScript", served by the module "JScript.so" in the program folder.
inline constexpr CLSID CLSID_JScript = KvGuid("{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}");

// A new engine without going through the registry (the module's class factory uses it).
KV_EXPORT HRESULT KvCreateJScriptEngine(REFIID riid, void** object);
