// Fuzz entry point of script text through the JScript engine: any text (UTF-8)
// is parsed and run beside a host object "host" whose methods hand values and
// script functions back and forth; then the engine is closed. The text never
// gets more than the engine gives every script.
#include <TextConv.h>
#include <com/ComObject.h>
#include <com/ComRuntime.h>
#include <com/DispatchTable.h>
#include <script/ActiveScript.h>

#include <fuzz/FuzzSupport.h>
#include <platform/tests/ScriptTestSite.h>

#include <cstdint>
#include <map>
#include <string>

// The host object's interface (interface ids live at namespace scope).
KV_DEFINE_IID(IFuzzHost, "8E1F7C52-4B3A-4D6E-9F20-6A5B8C7D1E43")
struct IFuzzHost : IDispatch {
    virtual HRESULT Echo(VARIANT value, VARIANT* result) = 0;
    virtual HRESULT Call(IDispatch* function, VARIANT argument, VARIANT* result) = 0;
    virtual HRESULT Fail(std::int32_t code) = 0;

protected:
    ~IFuzzHost() = default;
};

KV_BEGIN_DISPATCH_TABLE(IFuzzHost)
    KV_DISP_METHOD(1, "Echo", Echo)
    KV_DISP_METHOD(2, "Call", Call)
    KV_DISP_METHOD(3, "Fail", Fail)
KV_END_DISPATCH_TABLE()

namespace {

class CFuzzHost : public CComObjectRoot, public CComCoClass<CFuzzHost>, public IDispatchImpl<IFuzzHost> {
public:
    BEGIN_COM_MAP(CFuzzHost)
        COM_INTERFACE_ENTRY(IFuzzHost)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Echo(VARIANT value, VARIANT* result) noexcept override { return VariantCopy(result, &value); }
    HRESULT Call(IDispatch* function, VARIANT argument, VARIANT* result) noexcept override
    {
        if (!function)
            return E_INVALIDARG;
        DISPPARAMS params{&argument, nullptr, 1, 0};
        return function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }
    HRESULT Fail(std::int32_t code) noexcept override { return Error(u"the host was told to fail", IID_IFuzzHost, HRESULT(code)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_com = (KvFuzzScratch(), CoInitialize(nullptr), true); // engines live on this thread
    (void)s_com;
    const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));

    CComObject<CFuzzHost>* host = nullptr;
    if (FAILED(CComObject<CFuzzHost>::CreateInstance(&host)))
        std::abort();
    CComPtr<IUnknown> hostRef(host->GetUnknown());
    CComPtr<CTestSite> site(new CTestSite());
    site->items[u"host"] = hostRef;
    {
        CComPtr<IActiveScript> engine;
        if (FAILED(KvCreateJScriptEngine(IID_IActiveScript, reinterpret_cast<void**>(&engine))))
            std::abort();
        CComPtr<IActiveScriptParse> parse;
        if (FAILED(engine->SetScriptSite(site)) || FAILED(engine.QueryInterface(&parse)) || FAILED(parse->InitNew()) ||
            FAILED(engine->AddNamedItem(u"host", SCRIPTITEM_ISVISIBLE)))
            std::abort();
        EXCEPINFO info{};
        if (SUCCEEDED(parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info)))
            engine->SetScriptState(SCRIPTSTATE_CONNECTED);
        KvClearExcepInfo(&info);
        parse.Release();
        engine->Close();
    }
    if (site->refs() != 1)
        std::abort(); // a closed engine holds nothing of its host (the one reference is ours)
    return 0;
}
