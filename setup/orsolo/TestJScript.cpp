// TestJScript: the engine, its site and the two version calls.
#include "TestJScript.h"

#include <common/InstallLog.h>
#include "CScriptSite.h"

#include <shared/OmnivellDiagnostics.h>

#include <com/Com.h>
#include <script/ActiveScript.h>

namespace {

// Starts a script engine, gives it a site, readies it for parsing and asks its global object for
// two version numbers, which decide the verdict. Each step runs only when the one before it
// succeeded; a failure is logged with its HRESULT and leaves the verdict false. Once the engine
// exists, every path leads to its Close call.
void logFailure(HRESULT hr)
{
    install_log::write("FAILED: %s (0x%08x)", GetSystemErrorText(DWORD(hr)).GetString(), unsigned(hr));
}

// Calls the script's global function `name` without arguments and answers its value as a number.
std::optional<int> callVersionFunction(IDispatch* global, const char* logName, const char16_t* name)
{
    install_log::write("Calling IDispatch::GetIDsOfNames('%s')...", logName);
    // GetIDsOfNames takes non-const strings, hence the cast; the array's one name matches the
    // count of 1 and the single id.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    HRESULT hr = global->GetIDsOfNames(IID_NULL, names, 1, 2048, &id);
    if (FAILED(hr)) {
        logFailure(hr);
        return std::nullopt;
    }
    install_log::write("OK: %d", int(id));
    install_log::write("Calling IDispatch::Invoke()...");
    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    CComVariant result;
    EXCEPINFO exception{};
    hr = global->Invoke(id, IID_NULL, 2048, DISPATCH_METHOD, &noArguments, &result, &exception, nullptr);
    // A failing call may leave strings in the record for the caller to free, so it is cleared
    // before hr is tested, on both paths.
    KvClearExcepInfo(&exception);
    if (FAILED(hr)) {
        logFailure(hr);
        return std::nullopt;
    }
    install_log::write("OK: %d", int(result.vt));
    install_log::write("Calling CComVariant::ChangeType(VT_I4)...");
    // The variant may hold another type, such as a double. Converting it in place is what makes
    // lVal the valid member to read below.
    hr = result.ChangeType(VT_I4);
    if (FAILED(hr)) {
        logFailure(hr);
        return std::nullopt;
    }
    install_log::write("OK: %d", int(result.lVal));
    return int(result.lVal);
}

} // namespace

bool TestJScript::run()
{
    install_log::write("Creating JScript...");
    CComPtr<IActiveScript> engine;
    HRESULT hr = engine.CoCreateInstance(u"JScript", nullptr, CLSCTX_ALL);
    if (FAILED(hr) || !engine) {
        // A success code with a null pointer also counts as failure; E_NOINTERFACE is then logged
        // in place of the success code.
        logFailure(FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    install_log::write("Creating CScriptSite...");
    CComPtr<IActiveScriptSite> site(new CScriptSite());
    install_log::write("Calling IActiveScript::SetScriptSite()...");
    hr = engine->SetScriptSite(site);
    bool isPassed = false;
    if (FAILED(hr)) {
        logFailure(hr);
    } else {
        install_log::write("QueryInterface IActiveScriptParse...");
        CComPtr<IActiveScriptParse> parse;
        hr = engine.QueryInterface(&parse);
        if (FAILED(hr) || !parse) {
            logFailure(FAILED(hr) ? hr : E_NOINTERFACE);
        } else {
            install_log::write("Calling IActiveScriptParse::InitNew()...");
            hr = parse->InitNew();
            // Stays null when InitNew or GetScriptDispatch fails, so the test below skips the
            // version calls without an early return past Close.
            CComPtr<IDispatch> global;
            if (FAILED(hr)) {
                logFailure(hr);
            } else {
                install_log::write("Calling IActiveScript::GetScriptDispatch(NULL)...");
                hr = engine->GetScriptDispatch(nullptr, &global);
                if (FAILED(hr) || !global)
                    logFailure(FAILED(hr) ? hr : E_NOINTERFACE);
            }
            if (global) {
                const std::optional<int> major =
                    callVersionFunction(global, "ScriptEngineMajorVersion", u"ScriptEngineMajorVersion");
                // Asked only once the major is known, so a failed first call ends the questions.
                const std::optional<int> minor =
                    major ? callVersionFunction(global, "ScriptEngineMinorVersion", u"ScriptEngineMinorVersion")
                          : std::nullopt;
                if (major && minor) {
                    install_log::write("JScript version: %d.%d", *major, *minor);
                    // 5.6 and 6.0 pass, 5.5 fails.
                    isPassed = *major > 5 || (*major == 5 && *minor > 5);
                }
            }
        }
    }
    engine->Close(); // the engine holds the site until it is closed
    return isPassed;
}
