// Fuzz entry point of dialog definitions: any text is handed to a fresh
// script engine host as the definition (XML text), with a stand-in dialog
// host whose window control is a flow panel; the engine builds what the text
// describes, runs its script and is cleaned up. Message boxes are answered
// without showing; nothing reaches the user's files.
#include "FakeDialogHost.h"

#include <framework/dialogs/CDMFCEngine.h>
#include <framework/dialogs/CDPanel.h>

#include <MessageBoxService.h>
#include <TextConv.h>
#include <com/ComRuntime.h>

#include <fuzz/FuzzSupport.h>

#include <QApplication>

#include <dlfcn.h>
#include <string>

namespace {

// The script engine and the object loader registered in the sandbox's registry.
bool s_registerServers()
{
    for (const char* module : {"/JScript.so", "/KVObjectLoader.so"}) {
        void* handle = ::dlopen((std::string(KV_TEST_BIN_DIR) + module).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
        if (!reg || FAILED(reg()))
            return false;
    }
    return true;
}

QApplication& s_application()
{
    static int argc = 1;
    static char name[] = "fuzz_dialog_definition";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    s_application();
    static const bool s_ready = [] {
        CoInitialize(nullptr);
        KvSetMessageBoxHandler([](const KvMessageBoxRequest& request) { return KvMessageBoxDefaultAnswer(request.type); });
        return s_registerServers();
    }();
    if (!s_ready)
        std::abort();

    FakeDialogHost host([](IDControl** out) {
        return CDPanel::_createInstance(nullptr, IID_IDControl, reinterpret_cast<void**>(out));
    });
    CComPtr<IDEngine> engine;
    if (FAILED(CDMFCEngine::_createInstance(nullptr, IID_IDEngine, reinterpret_cast<void**>(&engine.p))) || !engine)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CComVariant document(CComBSTR(utf8ToUtf16(text)));
    if (document.vt != VT_BSTR)
        return 0;
    engine->Initialize(host.token(), document);
    // timers the script started run once each
    const std::map<UINT, int> timers = host.timers;
    CComPtr<IDEngineWindowSide> side;
    engine->QueryInterface(IID_IDEngineWindowSide, reinterpret_cast<void**>(&side.p));
    for (const auto& [id, period] : timers)
        if (side)
            side->OnTimer(id);
    host.forget();
    engine->CleanUp();
    return 0;
}
