// CScriptRuntime: one Duktape heap and everything that points into it: the
// COM objects handed to script (held here, so Close releases every one), the
// compiled script blocks, named items, event connections and the site. The
// engine object owns it; wrappers handed to C++ hold it weakly and answer an
// error once it is gone. User-interface thread only.
#pragma once

#include "ActiveScript.h"
#include "DukSupport_p.h"
#include "ScriptPrepass.h"

#include <com/ComPtr.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CScriptObject;

// Native state behind a script object (a COM object's Proxy, an Enumerator, a VBArray).
struct CScriptHolder {
    enum class Kind { Dispatch, Enumerator, Array };
    explicit CScriptHolder(Kind k) : kind(k) {}
    virtual ~CScriptHolder() = default;
    Kind kind;
    void* scriptObject = nullptr;    // heap pointer of the object script code sees
    void* finalizedObject = nullptr; // heap pointer of the object carrying the finalizer
};

struct CDispatchHolder final : CScriptHolder {
    CDispatchHolder() : CScriptHolder(Kind::Dispatch) {}
    CComPtr<IDispatch> dispatch;
    // Set when the object offers IDispatchEx: names resolve with GetDispID and
    // members run with InvokeEx, because such objects may serve names (the keys
    // of a translation table, the controls of a dialog) that GetIDsOfNames does
    // not know. Their names are dynamic, so they are not kept in `members`.
    CComPtr<IDispatchEx> dispatchEx;
    IUnknown* identity = nullptr; // kept alive by `dispatch`; the cache key
    struct Member {
        DISPID id;
        WORD kinds; // DISPATCH_ flags; 0 when the object cannot tell
    };
    std::unordered_map<std::u16string, Member> members; // by name as script wrote it (objects without IDispatchEx)
};

struct CEnumeratorHolder final : CScriptHolder {
    CEnumeratorHolder() : CScriptHolder(Kind::Enumerator) {}
    CComPtr<IEnumVARIANT> enumerator;
    CComVariant current;
    bool atEnd = true;
};

struct CArrayHolder final : CScriptHolder {
    CArrayHolder() : CScriptHolder(Kind::Array) {}
    ~CArrayHolder() override
    {
        if (array)
            SafeArrayDestroy(array);
    }
    SAFEARRAY* array = nullptr; // owned
};

// What OnScriptError receives, and what a failed call puts into EXCEPINFO.
struct ScriptErrorReport {
    std::u16string source;
    std::u16string description;
    SCODE scode = 0;
    DWORD context = 0;  // the source context cookie of the script block
    ULONG line = 0;     // zero-based, counted from the block's starting line
    LONG column = 0;    // zero-based
    std::u16string lineText;
    bool hasPosition = false;
};

class CScriptRuntime : public std::enable_shared_from_this<CScriptRuntime> {
public:
    struct NamedItem {
        std::u16string name;
        DWORD flags = 0;
        CComPtr<IDispatch> object; // asked of the site on first use
        bool defined = false;      // its globals exist
    };
    struct EventConnection {
        CComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
    };

    // Null when Duktape cannot make a heap.
    static std::shared_ptr<CScriptRuntime> create(IActiveScriptSite* site);
    static CScriptRuntime& from(duk_context* ctx);
    ~CScriptRuntime();
    // Close: disconnects events and releases every object handed to script;
    // the heap itself goes with the last owner (a call in progress keeps it).
    void shutdown();
    bool isClosing() const { return m_closing; }
    bool isStarted() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    CScriptRuntime(const CScriptRuntime&) = delete;
    CScriptRuntime& operator=(const CScriptRuntime&) = delete;

    duk_context* ctx() const { return m_heap.get(); }
    IActiveScriptSite* site() const { return m_site; }
    void setSite(IActiveScriptSite* site) { m_site = site; }

    // ---- values (ScriptValues.cpp)
    // Pushes exactly one value.
    void pushVariant(const VARIANT& value);
    void pushDispatch(IDispatch* dispatch); // a cached Proxy; null gives null
    void pushArray(SAFEARRAY* array);       // a VBArray over a copy
    // A copy of the value at `idx`; may run script through protected calls only.
    HRESULT toVariant(duk_idx_t idx, VARIANT* out);
    CScriptHolder* holderOf(duk_idx_t idx) const; // our native object at idx, or null
    CScriptHolder* holderById(std::uint32_t id) const;
    std::uint32_t addHolder(std::unique_ptr<CScriptHolder> holder);
    void registerObject(void* heapObject, std::uint32_t id); // the object script sees -> its holder
    void finalize(void* heapObject, std::uint32_t id);
    // The wrapper of a script object (cached per object, so identity holds).
    HRESULT wrapObject(duk_idx_t idx, IDispatch** out);
    void forgetWrapper(void* heapObject, std::uint32_t refId);
    std::uint32_t stashRef(duk_idx_t idx); // keeps the object alive until dropRef
    void dropRef(std::uint32_t refId);
    void pushRef(std::uint32_t refId);

    // ---- entering script from C++ (ScriptRuntime.cpp)
    // Stack: [... function this arg1 .. argN] -> [...]. The result goes into
    // `result` when given. A script error is reported to the site when this is
    // the outermost entry (or `alwaysReport`), filled into `exception`, and answered
    // with DISP_E_EXCEPTION.
    HRESULT callScript(duk_idx_t argCount, VARIANT* result, EXCEPINFO* exception, bool alwaysReport = false);
    // Compiles one block; compile errors are reported to the site. On success
    // the compiled function is queued (or run now when `runNow`).
    HRESULT parse(std::u16string_view code, DWORD cookie, ULONG startLine, bool runNow, EXCEPINFO* exception);
    HRESULT runPending();

    // ---- named items and events (ScriptRuntime.cpp)
    HRESULT addNamedItem(std::u16string_view name, DWORD flags);
    HRESULT defineItems(); // globals of the items not yet defined
    void connectEvents();
    void disconnectEvents();
    const NamedItem* findItem(std::u16string_view name) const;
    IDispatch* itemObject(NamedItem& item);

    // ---- error positions
    void recordThrow(duk_idx_t value, int line, std::u16string_view fileName);
    void reportError(const ScriptErrorReport& report);
    // Describes the error value on the stack top (left there).
    ScriptErrorReport describeError(bool compile, std::size_t block);

    int depth() const { return m_depth; }
    void enter();
    void leave();

private:
    CScriptRuntime() = default;
    void _installGlobals(); // ScriptBuiltins.cpp
    void _defineItemGlobals(NamedItem& item);

    struct Block {
        DWORD cookie = 0;
        ULONG startLine = 0;
        std::vector<std::u16string> lines; // the text as written, for error reports
        std::vector<ScriptEventHandler> handlers;
        bool ran = false;
    };

    DukHeap m_heap;
    CComPtr<IActiveScriptSite> m_site;
    bool m_closing = false;
    bool m_started = false;
    int m_depth = 0;

    std::unordered_map<std::uint32_t, std::unique_ptr<CScriptHolder>> m_holders;
    std::unordered_map<void*, std::uint32_t> m_holderByObject; // script object -> holder id
    std::unordered_map<IUnknown*, std::uint32_t> m_proxyByIdentity;
    std::uint32_t m_nextId = 1;

    std::unordered_map<void*, CScriptObject*> m_wrappers; // script object -> its COM wrapper (not owned)
    std::uint32_t m_nextRef = 1;

    std::vector<Block> m_blocks;
    std::vector<std::size_t> m_pending; // blocks compiled but not yet run, in order
    std::vector<NamedItem> m_items;
    std::vector<std::u16string> m_connectedFunctions; // handler functions already connected
    std::vector<EventConnection> m_connections;

    int m_lastThrowLine = 0;
    std::u16string m_lastThrowFile;

};

// Enumerator and VBArray on the global object; stack [... stash global] (ScriptCollections.cpp).
void kvInstallCollections(duk_context* ctx);

// The file name Duktape records for block `index`.
std::string kvScriptBlockName(std::size_t index);
