// CDMFCEngine: the script engine host of one dialog definition. It owns a
// JScript engine, loads the definition, creates its control tree, composes and
// runs its script with the named items and string tables, binds the controls'
// events, and is the script's "engine" object (global members: MessageBox,
// Close, createControl, SetTimer, the controls by name, ...). It is the
// Active Scripting site that logs script errors. User-interface thread only.
//
// Choices for this system:
// - The host window is an IDialogHost found through the handle-table token
//   given to Initialize; controls register with it through a C++ call and the
//   definition's window control comes from it.
// - Each control's events are bound through the element kept when it was
//   created, so names with apostrophes, translated names and controls without
//   a name all bind.
// - Relative names in a definition (script and string-table "src") resolve
//   below the root path: an absolute name or one that climbs out with ".." is
//   refused, "\" is a separator, and a path longer than the system takes is
//   refused with an error line in the framework log.
// - AddNamedItem answers the script engine's error; the error log line holds
//   the error code, line and column.
// - Script timers convert their arguments, refuse a handler that is not an
//   object (DISP_E_TYPEMISMATCH) and the dialog window's own ids (E_INVALIDARG).
// - The engine object lists its controls through GetNextDispID/GetMemberName
//   (the script bridge defines a global per control from them).
#pragma once

#include "PaneronLib.h"

#include <com/ComObject.h>
#include <script/ActiveScript.h>
#include <xml/XmlDocument.h>

#include <map>
#include <string>
#include <vector>

struct IObjectLoader;
struct IVocabra;

class CDMFCEngine : public CComObjectRoot,
                    public CComCoClass<CDMFCEngine, &CLSID_DMFCEngine>,
                    public IDispatchEx,
                    public IDispatchMembers,
                    public IActiveScriptSite,
                    public IDEngine,
                    public IDEngineWindowSide {
public:
    KV_DECLARE_REGISTRY("Paneron.DMFCEngine.1", "Paneron.DMFCEngine", "DMFCEngine Class")

    BEGIN_COM_MAP(CDMFCEngine)
    COM_INTERFACE_ENTRY(IDispatchEx)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IDEngine)
    COM_INTERFACE_ENTRY(IActiveScriptSite)
    COM_INTERFACE_ENTRY(IDEngineWindowSide)
    COM_INTERFACE_ENTRY(IDispatchMembers)
    END_COM_MAP()

    CDMFCEngine();
    ~CDMFCEngine();
    CDMFCEngine(const CDMFCEngine&) = delete;
    CDMFCEngine& operator=(const CDMFCEngine&) = delete;
    HRESULT FinalConstruct();
    void FinalRelease();

    // ---- IDEngine
    HRESULT GetControl(BSTR name, IDControl** out) noexcept override;
    HRESULT CreateControl(BSTR type, VARIANT param, IDControl* parent, IDControl** ctl) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT Initialize(LONG_PTR window, VARIANT document) noexcept override;
    HRESULT MessageBox(BSTR text, BSTR caption, LONG type, LONG buttons, LONG* result) noexcept override;
    HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept override;
    HRESULT GetNamedItem(BSTR name, IDispatch** out) noexcept override;
    HRESULT EnumNamedItems(IEnumString** out) noexcept override;
    HRESULT GetRootPath(BSTR* out) noexcept override;
    HRESULT SetRootPath(BSTR path) noexcept override;
    HRESULT GetScriptEngine(IDispatch** out) noexcept override;
    HRESULT get_vocabra(IDispatch** out) noexcept override;
    HRESULT put_vocabra(IDispatch* table) noexcept override;
    HRESULT SetTimer(UINT timer_id, LONG msc, VARIANT_BOOL bRunOnce, IDispatch* disp_handler) noexcept override;
    HRESULT get_manager(IDispatch** out) noexcept override;
    HRESULT put_manager(IDispatch* manager) noexcept override;
    HRESULT get_resourcesManager(IDispatch** out) noexcept override;
    HRESULT get_objectLoader(IDispatch** out) noexcept override;

    // ---- IDEngineWindowSide
    HRESULT OnTimer(UINT timerId) noexcept override;
    HRESULT GetShutdownHandler(IDispatch** out) noexcept override;
    HRESULT OnDialogLoaded() noexcept override;

    // ---- IActiveScriptSite
    HRESULT GetLCID(LCID* locale) noexcept override;
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) noexcept override;
    HRESULT GetDocVersionString(BSTR* version) noexcept override;
    HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) noexcept override;
    HRESULT OnStateChange(SCRIPTSTATE state) noexcept override;
    HRESULT OnScriptError(IActiveScriptError* error) noexcept override;
    HRESULT OnEnterScript() noexcept override;
    HRESULT OnLeaveScript() noexcept override;

    // ---- IDispatch / IDispatchEx: the script object "engine"
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;
    HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) noexcept override;
    HRESULT InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                     IServiceProvider* caller) noexcept override;
    HRESULT DeleteMemberByName(BSTR name, DWORD flags) noexcept override;
    HRESULT DeleteMemberByDispID(DISPID id) noexcept override;
    HRESULT GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) noexcept override;
    HRESULT GetMemberName(DISPID id, BSTR* name) noexcept override;
    HRESULT GetNextDispID(DWORD flags, DISPID id, DISPID* next) noexcept override;
    HRESULT GetNameSpaceParent(IUnknown** parent) noexcept override;
    // ---- IDispatchMembers: the fixed members' kinds, for the script bridge
    HRESULT GetDispInterface(const DispInterface** table) noexcept override;

    // The parent of the definition's window control: a form that embeds it (null: a dialog of its own).
    void setOwnerForm(IDControl* form) { m_ownerForm = form; }
    // The language that names the translation folder.
    const std::u16string& language() const { return m_language; }
    void setLanguage(const std::u16string& language) { m_language = language; }

    // The error log file (".../Omnivell/Logs/dialog.errors.log").
    const std::string& errorLogPath() const { return m_errorLogPath; }

private:
    struct ControlEntry {
        CComBSTR name;
        DISPID id = 0;
        CComPtr<IDControl> control;
        XmlNode element; // the element it was made from (its events bind through it)
    };
    struct NamedItem {
        CComPtr<IDispatch> object;
        bool enumerable = true;
    };
    struct TimerEntry {
        bool runOnce = false;
        CComPtr<IDispatch> handler;
    };
    struct RegistryEntry {
        std::string name;
        std::u16string progId;
        bool container = false;
    };

    IDialogHost* _host() const;
    HRESULT _initialize(LONG_PTR window, const VARIANT& document);
    HRESULT _loadDocument(const std::u16string& document, XmlDocument& dom);
    void _loadStringTables(const XmlDocument& dom);
    CString _composeScript(const XmlDocument& dom);
    // A definition's relative name below the root path; empty when refused or missing.
    std::string _resolveBelowRoot(const CString& name) const;
    HRESULT _addNamedItem(const std::u16string& name, IDispatch* object, bool enumerable);
    HRESULT _createControl(const std::u16string& type, const XmlNode& element, IDControl* parent, IDControl** out);
    CComPtr<IDControl> _makeControlObject(const std::u16string& type);
    CComPtr<IDispatch> _createThroughLoader(const char16_t* module, const std::u16string& object);
    // Where the control descriptors are read from ("…/Controls/"; empty: nowhere).
    static std::string controlsFolder();
    void _scanControlFolder(const std::string& folder);
    void _loadControlDescriptor(const std::string& path);
    HRESULT _invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT _showMessageBox(DISPPARAMS* params, VARIANT* result);
    HRESULT _scriptSetTimer(DISPPARAMS* params);
    HRESULT _scriptCreateControl(DISPPARAMS* params, VARIANT* result);

    CComPtr<IActiveScript> m_script;
    CComPtr<IActiveScriptParse> m_parse;
    CComPtr<IDispatch> m_scriptDispatch;
    CComPtr<IVocabra> m_vocabra;
    CComPtr<IObjectLoader> m_objectLoader;
    std::uint32_t m_hostToken = 0;
    std::uint32_t m_windowHandle = 0;
    CComPtr<IDControl> m_ownerForm;
    std::string m_rootPath; // with a trailing "/" once set from a file
    bool m_rootPathSet = false;
    std::string m_errorLogPath;
    bool m_firstErrorPending = true;
    std::vector<ControlEntry> m_controls;
    std::map<std::string, RegistryEntry> m_registry;
    DISPID m_nextDispId = 100;
    std::u16string m_language = u"English";
    std::map<std::u16string, NamedItem> m_namedItems;
    int m_nextTabIndex = 0;
    std::map<UINT, TimerEntry> m_timers;
    CString m_enumScript;
    bool m_enumScriptUsed = false;
};
