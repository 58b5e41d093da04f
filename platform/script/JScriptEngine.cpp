// CJScriptEngine: the engine object hosts create as "JScript": the Active
// Scripting state machine over one CScriptRuntime, user-interface thread only.
// Blocks parsed before the engine starts wait until SetScriptState(STARTED or
// CONNECTED); the globals of named items are defined just before the first
// block runs; `item::event` handlers connect on CONNECTED. Close releases
// everything handed to script. Choices where Active Scripting leaves room:
// - compile errors are reported to the site at once and ParseScriptText answers
//   OLESCRIPT_E_SYNTAX; a block run at once that throws answers SCRIPT_E_REPORTED;
//   SetScriptState answers S_OK after reporting the errors of the blocks it ran;
// - an uncaught error is reported to OnScriptError by the outermost entry into
//   script (global code, an event, a call through the script dispatch); nested
//   entries hand it back to their C++ caller as DISP_E_EXCEPTION only;
// - lines are zero-based from ParseScriptText's starting line; Duktape keeps no
//   columns, so the column is that of the line's first non-blank character;
// - ParseScriptText evaluates no expressions (SCRIPTTEXT_ISEXPRESSION) and runs
//   every block in the global namespace; GetScriptDispatch serves the global object only;
// - global members of an item are its member table's (IDispatchMembers) plus the
//   names its IDispatchEx lists with GetNextDispID/GetMemberName (kinds from
//   GetMemberProperties; a name without kinds becomes a read-only accessor).
#include "ActiveScript.h"
#include "ScriptRuntime_p.h"

#include <com/ComObject.h>

namespace {

class CJScriptEngine : public CComObjectRoot, public IActiveScript, public IActiveScriptParse {
public:
    BEGIN_COM_MAP(CJScriptEngine)
        COM_INTERFACE_ENTRY(IActiveScript)
        COM_INTERFACE_ENTRY(IActiveScriptParse)
    END_COM_MAP()

    CJScriptEngine() = default;
    CJScriptEngine(const CJScriptEngine&) = delete;
    CJScriptEngine& operator=(const CJScriptEngine&) = delete;
    void FinalRelease()
    {
        try {
            _close(false);
        } catch (...) {
        }
    }

    // ---- IActiveScript
    HRESULT SetScriptSite(IActiveScriptSite* site) noexcept override
    {
        if (!site)
            return E_POINTER;
        if (m_state == SCRIPTSTATE_CLOSED || m_site)
            return E_UNEXPECTED;
        m_site = site;
        if (m_runtime)
            m_runtime->setSite(site);
        return S_OK;
    }
    HRESULT GetScriptSite(REFIID riid, void** site) noexcept override
    {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        if (!m_site)
            return S_FALSE;
        return kvHostCall([&] { return m_site->QueryInterface(riid, site); });
    }
    HRESULT SetScriptState(SCRIPTSTATE state) noexcept override
    {
        try {
            if (state == SCRIPTSTATE_CLOSED)
                return Close();
            const std::shared_ptr<CScriptRuntime> rt = m_runtime; // a Close from inside the script must not end it here
            if (!rt || m_state == SCRIPTSTATE_CLOSED)
                return E_UNEXPECTED;
            switch (state) {
            case SCRIPTSTATE_INITIALIZED:
                return m_state == SCRIPTSTATE_INITIALIZED ? S_OK : E_NOTIMPL;
            case SCRIPTSTATE_STARTED:
                if (m_state == SCRIPTSTATE_CONNECTED)
                    rt->disconnectEvents();
                _start(*rt);
                _setState(SCRIPTSTATE_STARTED);
                return S_OK;
            case SCRIPTSTATE_CONNECTED:
                _start(*rt);
                if (!rt->isClosing())
                    rt->connectEvents();
                _setState(SCRIPTSTATE_CONNECTED);
                return S_OK;
            case SCRIPTSTATE_DISCONNECTED:
                if (m_state != SCRIPTSTATE_CONNECTED && m_state != SCRIPTSTATE_DISCONNECTED)
                    return E_UNEXPECTED;
                rt->disconnectEvents();
                _setState(SCRIPTSTATE_DISCONNECTED);
                return S_OK;
            default:
                return E_NOTIMPL; // a reset to UNINITIALIZED keeps nothing here
            }
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT GetScriptState(SCRIPTSTATE* state) noexcept override
    {
        if (!state)
            return E_POINTER;
        *state = m_state;
        return S_OK;
    }
    HRESULT Close() noexcept override
    {
        try {
            _close(true);
        } catch (...) {
            return E_UNEXPECTED;
        }
        return S_OK;
    }
    HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!name)
                return E_INVALIDARG;
            if (!m_runtime)
                return E_UNEXPECTED;
            try {
                const std::shared_ptr<CScriptRuntime> rt = m_runtime;
                const HRESULT hr = rt->addNamedItem(name, flags);
                if (SUCCEEDED(hr) && m_state == SCRIPTSTATE_CONNECTED)
                    rt->connectEvents(); // handlers parsed earlier may name this item
                return hr;
            } catch (...) {
                return E_UNEXPECTED;
            }
        });
    }
    HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!dispatch)
                return E_POINTER;
            *dispatch = nullptr;
            if (!m_runtime)
                return E_UNEXPECTED;
            if (itemName && *itemName)
                return E_INVALIDARG; // items have no code namespaces of their own here
            try {
                duk_context* ctx = m_runtime->ctx();
                DukStackGuard guard(ctx);
                duk_push_global_object(ctx);
                const HRESULT hr = m_runtime->wrapObject(-1, dispatch);
                duk_pop(ctx);
                return hr;
            } catch (...) {
                return E_UNEXPECTED;
            }
        });
    }

    // ---- IActiveScriptParse
    HRESULT InitNew() noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (m_state == SCRIPTSTATE_CLOSED || m_runtime)
                return E_UNEXPECTED;
            try {
                m_runtime = CScriptRuntime::create(m_site);
            } catch (...) {
                m_runtime.reset();
            }
            if (!m_runtime)
                return E_OUTOFMEMORY;
            _setState(SCRIPTSTATE_INITIALIZED);
            return S_OK;
        });
    }
    HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR, IUnknown*, LPCOLESTR, DWORD cookie, ULONG startLine,
                            DWORD, VARIANT* result, EXCEPINFO* exception) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (result)
                VariantInit(result);
            if (exception)
                *exception = EXCEPINFO{};
            const std::shared_ptr<CScriptRuntime> rt = m_runtime;
            if (!rt)
                return E_UNEXPECTED;
            try {
                const bool running = m_state == SCRIPTSTATE_STARTED || m_state == SCRIPTSTATE_CONNECTED ||
                                     m_state == SCRIPTSTATE_DISCONNECTED;
                const HRESULT hr = rt->parse(code ? std::u16string_view(code) : std::u16string_view(), cookie, startLine,
                                             running, exception);
                if (running && m_state == SCRIPTSTATE_CONNECTED && !rt->isClosing())
                    rt->connectEvents();
                return hr;
            } catch (...) {
                return E_UNEXPECTED;
            }
        });
    }

private:
    void _start(CScriptRuntime& rt)
    {
        if (!rt.isStarted()) {
            rt.setStarted(true);
            rt.defineItems(); // before the script runs: its code finds the items' names
        }
        rt.runPending();
    }
    void _setState(SCRIPTSTATE state)
    {
        if (m_state == state)
            return;
        m_state = state;
        if (m_site)
            kvHostCall([&] { return m_site->OnStateChange(state); }); // a notice: its failure changes nothing
    }
    void _close(bool notify)
    {
        if (m_state == SCRIPTSTATE_CLOSED)
            return;
        if (const std::shared_ptr<CScriptRuntime> rt = std::move(m_runtime))
            rt->shutdown(); // the heap goes with the last owner: now, or when a running call returns
        m_runtime.reset();
        if (notify)
            _setState(SCRIPTSTATE_CLOSED);
        m_state = SCRIPTSTATE_CLOSED;
        m_site.Release();
    }

    SCRIPTSTATE m_state = SCRIPTSTATE_UNINITIALIZED;
    CComPtr<IActiveScriptSite> m_site;
    std::shared_ptr<CScriptRuntime> m_runtime;
};

} // namespace

HRESULT KvCreateJScriptEngine(REFIID riid, void** object) { return KvCreateComObject<CJScriptEngine>(riid, object); }
