// CDMFCEngine: construction, Initialize (document, string tables, controls,
// script, event binding), named items, the script site, timers and CleanUp.
// The control factory is in CDMFCEngineControls.cpp, the script object
// "engine" in CDMFCEngineScriptObject.cpp.
#include "CDMFCEngine.h"

#include "CDialogElement.h"
#include "DialogScripts.h"
#include "DialogText.h"
#include "PaneronForms.h"

#include <HandleTable.h>
#include <KnownFolders.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>
#include <com/ComRuntime.h>
#include <com/Enumerators.h>
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>
#include <shared/OmnivellDiagnostics.h>
#include <shared/OmnivellObjectFactory.h>
#include <shared/OmnivellPaths.h>

#include <climits>

using namespace PathRules;
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the script and controls behind one dialog. FinalConstruct() creates the script engine, so
// hosts can add named items before Initialize(), which loads the XML, creates the controls,
// composes and starts the script, then binds events and raises OnLoad. Running script finds its
// objects through GetItemInfo(), and its errors arrive in OnScriptError(). The host window is held
// as a token, resolved at each use, and supplies the timers that come back through OnTimer().
// m_rootPath anchors the files a definition names. After CleanUp() the object cannot be
// initialized again.
constexpr DWORD kEngineItemFlags = SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE | SCRIPTITEM_GLOBALMEMBERS;
// Lacks the global-members flag that "engine" has: script calls the engine's members without a
// prefix but must name these items.
constexpr DWORD kNamedItemFlags = SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE;
constexpr std::size_t kMaxPath = PATH_MAX - 1; // longer paths are refused, never cut
constexpr int CSIDL_LOCAL_APPDATA_ = 0x001c;

// Turns backslashes into slashes so that paths written for Windows work here. controlsFolder()
// also uses this function's address to find the library that contains the code.
std::string s_slashes(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

} // namespace

CDMFCEngine::CDMFCEngine()
{
    // the user's interface language names the translation folder
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_READ, key.out()) == ERROR_SUCCESS) {
        char value[256] = {};
        // One byte less than the zeroed buffer, so a registry value stored without a terminator
        // still ends in a zero.
        DWORD size = sizeof(value) - 1;
        DWORD type = 0;
        if (RegQueryValueExA(key.get(), "Language", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && value[0])
            m_language = utf8ToUtf16(std::string(value));
    }
    CComBSTR folder;
    const CComBSTR logs(u"Logs"); // the folder helpers take the sub-folder as a BSTR
    // On failure m_errorLogPath stays empty, and OnScriptError() then writes no log line.
    if (SUCCEEDED(GetFrameworkDataFolder(CSIDL_LOCAL_APPDATA_, logs, &folder, false)) && folder)
        m_errorLogPath = KvBstrToUtf8(folder) + "/dialog.errors.log";
}

CDMFCEngine::~CDMFCEngine() = default;

namespace {

bool s_isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string CDMFCEngine::controlsFolder()
{
    // Beside the code of the engine when that is the installed library; an
    // engine compiled into a program of its own (kvdialog, the tests) uses the
    // folder of the registered engine library, where the control libraries
    // install their descriptors.
    const std::string own = libraryFolderOf(reinterpret_cast<const void*>(&s_slashes));
    if (!own.empty() && s_isFolder(own + "/Controls"))
        return own + "/Controls/";
    if (const std::optional<std::string> server = KvComServerPath(CLSID_DMFCEngine); server && !server->empty()) {
        const std::string registered = PathRules::containingFolder(*server);
        if (!registered.empty() && s_isFolder(registered + "/Controls"))
            return registered + "/Controls/";
    }
    // Neither folder exists at this point. The path beside the code is returned all the same; the
    // result is empty only when that location is unknown.
    return own.empty() ? std::string() : own + "/Controls/";
}

HRESULT CDMFCEngine::FinalConstruct()
{
    return KvComCall([&]() -> HRESULT {
        // The script engine needs its site before InitNew(), and InitNew() before named items can
        // be added. A success code without an object is turned into E_FAIL, so a constructed
        // engine has both m_script and m_parse.
        HRESULT hr = m_script.CoCreateInstance(u"JScript");
        if (FAILED(hr) || !m_script)
            return FAILED(hr) ? hr : E_FAIL;
        hr = m_script->SetScriptSite(this);
        if (FAILED(hr))
            return hr;
        // ready for named items at once: hosts add theirs before the dialog is shown
        hr = m_script.QueryInterface(&m_parse.p);
        if (SUCCEEDED(hr))
            hr = m_parse->InitNew();
        if (FAILED(hr))
            return hr;
        // the registry of the controls the descriptors beside this library name
        const std::string folder = controlsFolder();
        if (!folder.empty())
            _scanControlFolder(folder);
        m_objectLoader.CoCreateInstance(CLSID_ObjectLoader); // absent: no string tables, no registered controls
        return S_OK;
    });
}

void CDMFCEngine::FinalRelease()
{
    // Covers an engine released without CleanUp(), which otherwise has already closed the script
    // and cleared the pointer.
    if (m_script) {
        m_script->Close();
        m_script = nullptr;
    }
}

IDialogHost* CDMFCEngine::_host() const
{
    return m_hostToken ? CHandleTable::instance().resolve<IDialogHost>(m_hostToken) : nullptr;
}

// ---- Initialize

HRESULT CDMFCEngine::Initialize(LONG_PTR window, VARIANT document) noexcept
{
    return KvComCall([&]() -> HRESULT { return _initialize(window, document); });
}

HRESULT CDMFCEngine::_initialize(LONG_PTR window, const VARIANT& document)
{
    // True after CleanUp(), which releases both pointers.
    if (!m_script || !m_parse)
        return E_UNEXPECTED;
    HRESULT hr = m_script->AddNamedItem(u"engine", kEngineItemFlags);
    if (FAILED(hr))
        return hr;
    m_hostToken = std::uint32_t(window);
    if (IDialogHost* host = _host())
        m_windowHandle = host->windowHandle();
    // Without a document the engine still has its host and the "engine" item, but no controls are
    // created and no script is parsed.
    if (document.vt != VT_BSTR)
        return S_OK;

    XmlDocument dom;
    const HRESULT loaded = _loadDocument(std::u16string(KvBstrView(document.bstrVal)), dom);
    // Reached with no root only if none was set and the document was not found as a file. The
    // working folder then serves as root, even when loading failed.
    if (!m_rootPathSet) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof(cwd))) {
            m_rootPath = cwd;
            addTrailingSeparator(m_rootPath);
            m_rootPathSet = true;
        }
    }
    // _loadDocument() has already told the user, so the host sees an empty dialog and not an
    // error.
    if (FAILED(loaded))
        return S_OK; // no control, no script

    // Loaded before the controls and the script, so that get_vocabra() already has the table when
    // they ask for it.
    _loadStringTables(dom);

    CComPtr<IDControl> windowControl;
    // m_ownerForm is the parent only for a definition embedded in a form, where CDFormDialog sets
    // it before Initialize().
    if (const XmlNode form = dom.selectSingleNode("dialog/Form"))
        _createControl(u"window", form, m_ownerForm, &windowControl);

    const CString script = _composeScript(dom);
    const std::u16string code = utf8ToUtf16(std::string_view(script.GetString(), std::size_t(script.GetLength())));
    EXCEPINFO info{};
    // By the Active Scripting rules, code parsed before the engine is started waits for the state
    // change. The global code therefore runs in SetScriptState() below, when the controls exist
    // but their events are not yet bound.
    hr = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
    KvClearExcepInfo(&info);
    if (FAILED(hr))
        return hr;
    hr = m_script->SetScriptState(SCRIPTSTATE_CONNECTED);
    if (FAILED(hr))
        return hr;
    hr = m_script->GetScriptDispatch(nullptr, &m_scriptDispatch);

    // events bind through the element each control was made from
    for (const ControlEntry& entry : std::vector<ControlEntry>(m_controls)) {
        if (!entry.element)
            continue;
        CComPtr<IDispatch> element;
        if (FAILED(CDialogElement::Make(entry.element, &element)))
            continue;
        entry.control->SetEngine(static_cast<IDispatchEx*>(this));
        entry.control->BindEvents(element);
    }
    // the dialog's window control hears OnLoad once the script runs and every event is bound
    CComPtr<IDForm> form;
    if (windowControl && SUCCEEDED(windowControl.QueryInterface(&form.p)) && form)
        form->OnLoad();
    return hr;
}

// Takes the string as a file path first, then as a name below the root folder, and last as the XML
// text itself. A file path also fixes the root if none is set: "/a/b/dlg.xml" makes it "/a/b/". A
// wrong path therefore ends up in loadXML() and is reported as an XML error.
HRESULT CDMFCEngine::_loadDocument(const std::u16string& document, XmlDocument& dom)
{
    const std::string text = utf16ToUtf8(document);
    const std::string asPath = s_slashes(text);
    XmlStatus status;
    if (IsRegularFile(asPath)) {
        if (!m_rootPathSet) {
            m_rootPath = folderOfPath(asPath);
            addTrailingSeparator(m_rootPath);
            m_rootPathSet = true;
        }
        status = dom.load(CString(asPath));
    } else if (const std::string beside = _resolveBelowRoot(CString(text)); !beside.empty()) {
        status = dom.load(CString(beside));
    } else {
        status = dom.loadXML(CString(text));
    }
    if (!status) {
        KvMessageBox(status.reason.GetString(), "XML error", MB_ICONERROR);
        return E_FAIL;
    }
    return S_OK;
}

// Returns the full path of an existing regular file under the root, or an empty string. With the
// root "/app/dlg/", "lib\\a.js" becomes "/app/dlg/lib/a.js", while "../x.js" normalizes to
// "/app/x.js", lies outside and is refused. Absolute names and names with an embedded zero are
// refused before joining.
std::string CDMFCEngine::_resolveBelowRoot(const CString& name) const
{
    if (!m_rootPathSet || name.IsEmpty())
        return std::string();
    const std::string relative = s_slashes(std::string(name.GetString()));
    if (relative.front() == '/' || relative.find('\0') != std::string::npos)
        return std::string();
    // Normalized before the comparison, because the joined text would still begin with the root
    // even if ".." parts led out of it.
    const std::optional<std::string> joined = lexicallyNormal(joinPath(m_rootPath, relative));
    if (!joined || !isSubPath(m_rootPath, *joined))
        return std::string();
    if (joined->size() > kMaxPath) {
        LogMessage("Paneron: the path of \"%s\" is too long", relative.c_str());
        return std::string();
    }
    return IsRegularFile(*joined) ? *joined : std::string();
}

void CDMFCEngine::_loadStringTables(const XmlDocument& dom)
{
    for (const XmlNode& element : dom.selectNodes("dialog/vocabra")) {
        CString src;
        if (element.hasAttribute("src"))
            src = element.getAttribute("src");
        else if (element.hasAttribute("Src"))
            src = element.getAttribute("Src");
        else
            continue;
        // One table takes all the files. If a host has already set one through put_vocabra(), the
        // files are loaded into that; if none can be created, the remaining elements are skipped.
        if (!m_vocabra) {
            CComPtr<IDispatch> table = _createThroughLoader(u"Vocabra", u"Omnivell.Vocabra");
            if (!table || FAILED(table.QueryInterface(&m_vocabra.p)))
                return;
        }
        std::string path = _resolveBelowRoot(src);
        // Second choice is the folder of the user's language: "main.xml" with the language "en" is
        // looked up as "Resources/Langs/en/main.xml" under the root. A file found in neither place
        // is skipped silently.
        if (path.empty())
            path = _resolveBelowRoot(CString("Resources/Langs/" + utf16ToUtf8(m_language) + "/" +
                                             std::string(src.GetString())));
        if (path.empty())
            continue;
        CComBSTR file(path);
        m_vocabra->load(file);
    }
}

// Joins everything into one text for a single parse: the directives, the binder script, the
// enumeration script, then the script elements in document order. Later parts can thus use what
// earlier ones define, and a syntax error in one part affects the whole.
CString CDMFCEngine::_composeScript(const XmlDocument& dom)
{
    // Turns on JScript conditional compilation and sets a variable that scripts can test.
    std::string script = "@cc_on\n@set @standalone=true;\n";
    CString binder;
    if (BinderScriptOf(dom.asNode(), binder))
        script += std::string(binder.GetString()) + "\n";
    // Added once in the life of the engine; the flag stays set and the text is dropped.
    if (!m_enumScriptUsed) {
        script += m_enumScript.GetString();
        m_enumScript = CString();
        m_enumScriptUsed = true;
    }
    for (const XmlNode& element : dom.selectNodes("dialog/script")) {
        CString src;
        // An element with a source attribute is read from its file alone. Its inline text is
        // ignored, and a file that is missing or unreadable adds nothing and raises no error.
        const bool hasSrc = element.hasAttribute("src") || element.hasAttribute("Src");
        if (hasSrc) {
            src = element.hasAttribute("src") ? element.getAttribute("src") : element.getAttribute("Src");
            const std::string path = _resolveBelowRoot(src);
            CComBSTR text;
            if (!path.empty() && SUCCEEDED(ReadTextFile(path, &text)))
                script += KvBstrToUtf8(text);
            continue;
        }
        // Only the first child is read, so inline code has to be a single text or CDATA node ahead
        // of anything else.
        const XmlNode first = element.firstChild();
        if (first && (first.nodeType() == XmlNodeType::Text || first.nodeType() == XmlNodeType::CData))
            script += first.nodeValue().GetString();
    }
    return CString(std::move(script));
}

// ---- named items

HRESULT CDMFCEngine::AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!itemName)
            return E_POINTER;
        return _addNamedItem(std::u16string(KvBstrView(itemName)), itemDisp, true);
    });
}

HRESULT CDMFCEngine::_addNamedItem(const std::u16string& name, IDispatch* object, bool enumerable)
{
    if (!m_script)
        return E_UNEXPECTED;
    // The script engine is told first, so a refused name leaves m_namedItems untouched. Adding a
    // name again replaces its object in the map.
    const HRESULT hr = m_script->AddNamedItem(name.c_str(), kNamedItemFlags);
    if (FAILED(hr))
        return hr; // the caller learns why the script will not see it
    NamedItem& item = m_namedItems[name];
    item.object = object;
    item.enumerable = enumerable;
    return S_OK;
}

HRESULT CDMFCEngine::GetNamedItem(BSTR name, IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        const auto it = m_namedItems.find(std::u16string(KvBstrView(name)));
        // Items that are not enumerable are withheld here and from EnumNamedItems(), yet the
        // script still reaches them through GetItemInfo().
        if (it == m_namedItems.end() || !it->second.enumerable || !it->second.object)
            return S_FALSE;
        *out = it->second.object;
        (*out)->AddRef();
        return S_OK;
    });
}

HRESULT CDMFCEngine::EnumNamedItems(IEnumString** out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        std::vector<std::u16string> names;
        for (const auto& [name, item] : m_namedItems)
            if (item.enumerable)
                names.push_back(name);
        return KvCreateEnumString(names, out);
    });
}

// ---- simple members

HRESULT CDMFCEngine::GetControl(BSTR name, IDControl** out) noexcept
{
    if (!name || !out)
        return E_POINTER;
    *out = nullptr;
    // An unknown name gives S_FALSE with a null result. Callers have to test for S_OK or the
    // pointer, since SUCCEEDED() holds in both cases.
    if (SysStringLen(name) == 0)
        return S_FALSE;
    for (const ControlEntry& entry : m_controls)
        if (KvOmnivellNameEquals(KvBstrView(entry.name), KvBstrView(name)))
            return entry.control->QueryInterface(IID_IDControl, reinterpret_cast<void**>(out));
    return S_FALSE;
}

HRESULT CDMFCEngine::MessageBox(BSTR, BSTR, LONG, LONG, LONG*) noexcept { return E_NOTIMPL; }

HRESULT CDMFCEngine::GetRootPath(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_rootPathSet)
        return S_FALSE;
    *out = KvBstrFromUtf8(m_rootPath);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDMFCEngine::SetRootPath(BSTR path) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // An empty path forgets the root, so the next one is derived from the document or the
        // working folder.
        if (!path || SysStringLen(path) == 0) {
            m_rootPath.clear();
            m_rootPathSet = false;
            return S_OK;
        }
        const std::string text = s_slashes(KvBstrToUtf8(path));
        // Measured after conversion to UTF-8: the limit counts bytes, and a non-ASCII character
        // takes more than one.
        if (text.size() > kMaxPath)
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        m_rootPath = text;
        m_rootPathSet = true;
        return S_OK;
    });
}

HRESULT CDMFCEngine::GetScriptEngine(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_scriptDispatch)
        return S_FALSE;
    return m_scriptDispatch->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CDMFCEngine::get_vocabra(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_vocabra)
        return S_FALSE;
    return m_vocabra->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CDMFCEngine::put_vocabra(IDispatch* table) noexcept
{
    if (table && m_vocabra && static_cast<IUnknown*>(table) == static_cast<IUnknown*>(m_vocabra.p))
        return S_OK;
    CComPtr<IVocabra> next;
    // An object that does not offer IVocabra leaves next null, so it clears the current table just
    // as a null argument does, and the result is still S_OK.
    if (table)
        table->QueryInterface(IID_IVocabra, reinterpret_cast<void**>(&next.p));
    m_vocabra = next;
    return S_OK;
}

HRESULT CDMFCEngine::get_manager(IDispatch** out) noexcept
{
    if (out)
        *out = nullptr;
    return S_FALSE;
}
HRESULT CDMFCEngine::put_manager(IDispatch*) noexcept { return S_FALSE; }
HRESULT CDMFCEngine::get_resourcesManager(IDispatch** out) noexcept
{
    if (out)
        *out = nullptr;
    return S_FALSE;
}

HRESULT CDMFCEngine::get_objectLoader(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_objectLoader)
        return E_FAIL; // none could be made
    return m_objectLoader->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

// ---- timers

HRESULT CDMFCEngine::SetTimer(UINT timer_id, LONG msc, VARIANT_BOOL bRunOnce, IDispatch* disp_handler) noexcept
{
    return KvComCall([&]() -> HRESULT {
        for (UINT own : kDialogWindowTimerIds)
            if (timer_id == own)
                return E_INVALIDARG; // the window's own timers are not the script's
        IDialogHost* host = _host();
        // Without a host there is no window to run the timer, so nothing is stored and the call
        // still succeeds.
        if (!host || m_timers.count(timer_id))
            return S_OK; // an id in use keeps its first handler and period
        TimerEntry entry;
        entry.runOnce = bRunOnce != 0;
        entry.handler = disp_handler;
        // Entered before the start, so that a tick finds its handler. If the window cannot start
        // the timer the entry is removed again, but the caller gets S_OK either way.
        m_timers.emplace(timer_id, std::move(entry));
        if (!host->startTimer(timer_id, int(msc)))
            m_timers.erase(timer_id);
        return S_OK;
    });
}

HRESULT CDMFCEngine::OnTimer(UINT timerId) noexcept
{
    return KvComCall([&]() -> HRESULT {
        IDialogHost* host = _host();
        const auto it = m_timers.find(timerId);
        // A tick without an entry, such as one arriving after CleanUp() has emptied the map, stops
        // the window's timer.
        if (it == m_timers.end()) {
            if (host)
                host->killTimer(timerId);
            return S_OK;
        }
        // Both values are copied because the handler can run script that changes m_timers. The
        // iterator must not be used after Invoke(), which is why the entry is erased by id below.
        const bool runOnce = it->second.runOnce;
        CComPtr<IDispatch> handler = it->second.handler;
        // A one-time timer is stopped before its handler runs; a handler that opens a message box
        // would otherwise be ticked again inside the nested event loop. Its entry stays until the
        // handler returns, so SetTimer() with the same id from within the handler has no effect.
        if (runOnce && host)
            host->killTimer(timerId);
        CComVariant result;
        HRESULT hr = S_OK;
        if (handler) {
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_I4;
            arg.lVal = LONG(timerId);
            DISPPARAMS params{&arg, nullptr, 1, 0};
            // DISPID_VALUE calls the object itself, as with a script function, passing the timer
            // id as the only argument.
            hr = handler->Invoke(DISPID_VALUE, IID_NULL, 1024, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        }
        // Only a true boolean false ends a repeating timer. A handler that returns nothing or the
        // number 0, or whose call fails, is called again at the next tick.
        if (hr == S_OK && result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE) {
            if (host)
                host->killTimer(timerId);
            m_timers.erase(timerId);
        } else if (runOnce) {
            m_timers.erase(timerId);
        }
        return S_OK;
    });
}

HRESULT CDMFCEngine::GetShutdownHandler(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr; // no shutdown service: none is ever held
    return S_OK;
}

HRESULT CDMFCEngine::OnDialogLoaded() noexcept { return S_OK; }

// ---- the script site

HRESULT CDMFCEngine::GetLCID(LCID*) noexcept { return E_NOTIMPL; }

HRESULT CDMFCEngine::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) noexcept
{
    if (item)
        *item = nullptr;
    if (typeInfo)
        *typeInfo = nullptr;
    if (!name)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        const std::u16string_view wanted(name);
        // Type information is never supplied: a request for it alone gets TYPE_E_ELEMENTNOTFOUND,
        // and one that asks for neither kind gets S_OK.
        if (!(mask & SCRIPTINFO_IUNKNOWN) || !item)
            return (mask & SCRIPTINFO_ITYPEINFO) ? TYPE_E_ELEMENTNOTFOUND : S_OK;
        if (KvOmnivellNameEquals(wanted, u"engine")) {
            *item = static_cast<IDispatchEx*>(this);
            (*item)->AddRef();
            return S_OK;
        }
        // The engine's own name is tested first, so a named item called "engine" cannot hide it.
        // An item stored with a null object counts as not found.
        const auto it = m_namedItems.find(std::u16string(wanted));
        if (it == m_namedItems.end() || !it->second.object)
            return TYPE_E_ELEMENTNOTFOUND;
        return it->second.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
    });
}

HRESULT CDMFCEngine::GetDocVersionString(BSTR*) noexcept { return E_NOTIMPL; }
HRESULT CDMFCEngine::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) noexcept { return S_OK; }
HRESULT CDMFCEngine::OnStateChange(SCRIPTSTATE) noexcept { return S_OK; }
HRESULT CDMFCEngine::OnEnterScript() noexcept { return S_OK; }
HRESULT CDMFCEngine::OnLeaveScript() noexcept { return S_OK; }

HRESULT CDMFCEngine::OnScriptError(IActiveScriptError* error) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!error)
            return S_OK;
        EXCEPINFO info{};
        error->GetExceptionInfo(&info);
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetSourcePosition(&context, &line, &column);
        CString caption;
        if (IDialogHost* host = _host())
            caption = host->caption();
        const std::string source = KvBstrToUtf8(info.bstrSource);
        const std::string description = KvBstrToUtf8(info.bstrDescription);
        // EXCEPINFO carries its error in either wCode or scode, so a zero wCode means the value is
        // in scode.
        const DWORD code = info.wCode ? DWORD(info.wCode) : DWORD(info.scode);
        // Source and description were copied to strings above, because the structure's own are
        // given up here.
        KvClearExcepInfo(&info);
        // lines and columns counted from 1, as an editor shows them
        if (!m_errorLogPath.empty())
            AppendLogLine(CString(m_errorLogPath), "%s: %s: %08x: %s (line %lu, column %ld)", caption.GetString(),
                          source.c_str(), unsigned(code), description.c_str(), (unsigned long)(line + 1),
                          long(column + 1));
        if (m_firstErrorPending) {
            // Cleared before sending, so an error raised while the report is out is only logged.
            // The same holds for each later error of this engine: the sink gets the first one
            // alone.
            m_firstErrorPending = false;
            CString report;
            report.Format("Unhandled exception occurred in Omnivell dialog (%s).\n\nSource: %s\nCode: %08x\n"
                          "Description: %s\n\nWe are sorry if you were in the middle of something. You may try "
                          "to continue working with the program, but it is recommended that you close the "
                          "application window.\n\nIf the problem persist please click [Send e-mail to support] "
                          "to send this error report.",
                          caption.GetString(), source.c_str(), unsigned(code), description.c_str());
            if (report.GetLength() > 1023)
                report = report.Left(1023);
            SendErrorToSink(report);
        }
        return S_OK;
    });
}

// ---- CleanUp

HRESULT CDMFCEngine::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The window's timers are not stopped here; a tick that still arrives finds no entry, and
        // OnTimer() kills it.
        m_timers.clear();
        std::vector<ControlEntry> controls;
        // The list is emptied before any control is cleaned up. Script or control code running
        // meanwhile finds nothing through GetControl(), and changes to m_controls cannot disturb
        // the loop.
        controls.swap(m_controls);
        for (ControlEntry& entry : controls) {
            entry.control->CleanUp();
            entry.control = nullptr;
        }
        m_namedItems.clear();
        m_enumScript = CString();
        m_vocabra = nullptr;
        m_scriptDispatch = nullptr;
        m_registry.clear();
        m_parse = nullptr;
        if (m_script) {
            // Closed last, after the controls and named items are released, so the script engine
            // is still there while controls clean up. Clearing m_script keeps FinalRelease() from
            // closing it twice and makes a later Initialize() return E_UNEXPECTED.
            m_script->Close();
            m_script = nullptr;
        }
        return S_OK;
    });
}
