// ScriptTestSupport: what the script engine tests share: the recording script
// site (ScriptTestSite.h), a probe object with methods, properties, failures,
// a collection and arrays (counting its live instances), and an event source
// whose handlers' results the firing code reads. Test-only.
#pragma once

#include "ScratchFolder.h"
#include "ScriptTestSite.h"

#include <com/ComObject.h>
#include <com/ComRuntime.h>
#include <com/ConnectionPoint.h>
#include <com/DispatchTable.h>
#include <com/Enumerators.h>
#include <script/ActiveScript.h>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// ---- the probe: a dual interface served from its member table
KV_DEFINE_IID(ITestProbe, "5D2E8A41-7C3B-4F19-A6E0-9B1C4D7E2F31")
struct ITestProbe : IDispatch {
    virtual HRESULT Echo(VARIANT value, VARIANT* result) = 0;
    virtual HRESULT Put(VARIANT value) = 0;
    virtual HRESULT get_Stored(VARIANT* value) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT Fail(std::int32_t code) = 0;
    virtual HRESULT MakeChild(IDispatch** child) = 0;
    virtual HRESULT Add(std::int32_t a, std::int32_t b, std::int32_t* sum) = 0;
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;
    virtual HRESULT MakeArray(VARIANT* array) = 0;
    virtual HRESULT Call(IDispatch* function, VARIANT argument, VARIANT* result) = 0;
    virtual HRESULT Throw() = 0; // breaks the COM rule on purpose: a C++ exception
    virtual HRESULT get_Twice(std::int32_t n, std::int32_t* result) = 0; // a property read with an argument

protected:
    ~ITestProbe() = default;
};

// The names here are what a script can use. Name appears twice under id 4, once for reading and
// once for writing, while Stored can just be read and is set through Put. _NewEnum takes the
// reserved DISPID_NEWENUM, by which automation clients look for a collection's enumerator.
KV_BEGIN_DISPATCH_TABLE(ITestProbe)
    KV_DISP_METHOD(1, "Echo", Echo)
    KV_DISP_METHOD(2, "Put", Put)
    KV_DISP_PROPGET(3, "Stored", get_Stored)
    KV_DISP_PROPGET(4, "Name", get_Name)
    KV_DISP_PROPPUT(4, "Name", put_Name)
    KV_DISP_METHOD(5, "Fail", Fail)
    KV_DISP_METHOD(6, "MakeChild", MakeChild)
    KV_DISP_METHOD(7, "Add", Add)
    KV_DISP_PROPGET(DISPID_NEWENUM, "_NewEnum", get__NewEnum)
    KV_DISP_METHOD(8, "MakeArray", MakeArray)
    KV_DISP_METHOD(9, "Call", Call)
    KV_DISP_METHOD(10, "Throw", Throw)
    KV_DISP_PROPGET(11, "Twice", get_Twice)
KV_END_DISPATCH_TABLE()

inline constexpr CLSID CLSID_TestProbe = KvGuid("{0C6F1B2A-3D4E-4A5B-8C7D-9E0F1A2B3C4D}");

class CTestProbe : public CComObjectRoot, public CComCoClass<CTestProbe, &CLSID_TestProbe>, public IDispatchImpl<ITestProbe> {
public:
    BEGIN_COM_MAP(CTestProbe)
        COM_INTERFACE_ENTRY(ITestProbe)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CTestProbe() { ++liveCount(); }
    ~CTestProbe() { --liveCount(); }
    // One counter for the whole program, which event sources share because they derive from the
    // probe. Constructor and destructor keep it in step, so a test can compare it before and after
    // an engine closes to find objects still held. It is a plain int, meant for use from one
    // thread.
    static int& liveCount()
    {
        static int s_count = 0; // probes alive in the test program
        return s_count;
    }
    ULONG refs() const { return m_refCount; }

    // VariantCopy clears its destination first, so `result` must already be an initialised
    // VARIANT.
    HRESULT Echo(VARIANT value, VARIANT* result) override { return VariantCopy(result, &value); }
    HRESULT Put(VARIANT value) override
    {
        stored.Clear();
        // Copying an object adds a reference, so the probe keeps whatever it was given alive until
        // the next Put or its own end.
        return VariantCopy(&stored, &value);
    }
    HRESULT get_Stored(VARIANT* value) override { return VariantCopy(value, &stored); }
    HRESULT get_Name(BSTR* name) override
    {
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT put_Name(BSTR name) override
    {
        m_name.assign(KvBstrView(name));
        return S_OK;
    }
    // The caller chooses the HRESULT. Failure codes have the top bit set and are therefore
    // negative here: E_FAIL, 0x80004005, is passed as -2147467259.
    HRESULT Fail(std::int32_t code) override { return Error(u"the probe was told to fail", IID_ITestProbe, HRESULT(code)); }
    HRESULT MakeChild(IDispatch** child) override { return CTestProbe::CreateInstance(child); }
    HRESULT Add(std::int32_t a, std::int32_t b, std::int32_t* sum) override
    {
        *sum = a + b;
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        // An integer, a string and a fraction, so that one enumeration covers three variant types.
        CComVariant items[3] = {CComVariant(10), CComVariant(u"twenty"), CComVariant(30.5)};
        return KvCreateEnumVariant(items, 3, reinterpret_cast<IEnumVARIANT**>(enumerator));
    }
    HRESULT MakeArray(VARIANT* array) override
    {
        SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 3);
        CComVariant items[3] = {CComVariant(1), CComVariant(u"two"), CComVariant(3.5)};
        // SafeArrayPutElement stores copies, so `items` can free its own values on return. The
        // array itself then belongs to the caller through the VARIANT.
        for (LONG i = 0; i < 3; ++i)
            SafeArrayPutElement(a, &i, &items[i]);
        array->vt = VT_ARRAY | VT_VARIANT;
        array->parray = a;
        return S_OK;
    }
    HRESULT Call(IDispatch* function, VARIANT argument, VARIANT* result) override
    {
        // A single positional argument needs no reversing, and the by-value parameter can be
        // pointed to because it lives until Invoke returns. DISPID_VALUE calls the function object
        // itself. No EXCEPINFO is passed, so a failure comes back as the bare HRESULT.
        DISPPARAMS params{&argument, nullptr, 1, 0};
        return function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }

    HRESULT Throw() override { throw std::runtime_error("thrown by the probe"); }
    HRESULT get_Twice(std::int32_t n, std::int32_t* result) override
    {
        *result = 2 * n;
        return S_OK;
    }

    CComVariant stored;

private:
    std::u16string m_name = u"probe";
};

// ---- an event source: the probe's members plus events
inline constexpr IID DIID_TestEvents = KvGuid("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}");
KV_BEGIN_EVENT_TABLE(_TestEvents, DIID_TestEvents)
    KV_DISP_EVENT(1, "OnSomething", VT_I4, VT_BSTR)
    KV_DISP_EVENT(2, "OnOther", VT_I4)
KV_END_DISPATCH_TABLE()

class CTestEventSource : public CTestProbe, public IConnectionPointContainerImpl<&DIID_TestEvents> {
public:
    // A COM map replaces the base class's map and does not add to it, so the probe's two
    // interfaces are listed again beside the event entries.
    BEGIN_COM_MAP(CTestEventSource)
        COM_INTERFACE_ENTRY(ITestProbe)
        COM_INTERFACE_ENTRY(IDispatch)
        KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    // Fires `id` with the arguments in declaration order; answers each sink's result.
    std::vector<CComVariant> fire(DISPID id, std::vector<CComVariant> args)
    {
        std::vector<CComVariant> results;
        CComPtr<IEnumConnections> connections;
        if (FAILED(ConnectionPoint(DIID_TestEvents)->EnumConnections(&connections)))
            return results;
        // DISPPARAMS wants the last argument first: for {7, "x"}, element 0 is "x" and element 1
        // is 7. The entries are plain VARIANT copies without references or strings of their own;
        // `args` owns the contents and outlives the calls.
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(*it);
        CONNECTDATA data{};
        ULONG fetched = 0;
        while (connections->Next(1, &data, &fetched) == S_OK && fetched == 1) {
            CComQIPtr<IDispatch> sink(data.pUnk);
            // Next hands out a counted pointer. The query comes first, so `sink` holds its own
            // reference before this one is given back.
            data.pUnk->Release();
            CComVariant result;
            DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
            if (sink)
                sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            // Added even when the connection has no IDispatch or its handler failed, so the
            // results match the connections one for one; such an entry is normally empty.
            results.push_back(result);
        }
        return results;
    }
    std::size_t sinkCount() { return ConnectionPoint(DIID_TestEvents)->sinkCount(); }
};

// The counted IUnknown and the empty type information of a hand-written
// IDispatchEx fake; a test derives and writes only the members it exercises.
class CTestDispatchExBase : public IDispatchEx {
public:
    // Virtual because Release deletes the derived fake through this base.
    virtual ~CTestDispatchExBase() = default;
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IDispatchEx)
            return E_NOINTERFACE;
        *object = static_cast<IDispatchEx*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

private:
    // Starts at zero, so the first holder must call AddRef, as a CComPtr does. The matching
    // Release then takes it from 1 to 0 and deletes the object.
    ULONG m_refs = 0;
};

// One reference to a new test object, with its class members at hand.
template <class T>
class CHeld {
public:
    CHeld()
    {
        EXPECT_EQ(CComObject<T>::CreateInstance(&m_object), S_OK);
        // CreateInstance of a CComObject leaves the count at zero; this is the holder's one
        // reference.
        m_object->AddRef();
    }
    // Released and not deleted, since a script may still hold the object after the holder has
    // gone.
    ~CHeld() { m_object->Release(); }
    // A copy would release the same single reference a second time.
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;
    T* operator->() const { return m_object; }
    // Lends the pointer without adding a reference, for passing the object to addItem and the
    // like.
    operator ITestProbe*() const { return m_object; }

private:
    CComObject<T>* m_object = nullptr;
};

// A test's COM thread, registry and engine with a recording site.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment is set before COM starts and the engine is created, so that lookups made
        // from then on find the scratch folder.
        m_env.emplace_back("KORVANE_REGISTRY_DIR", m_scratch.path());
        m_env.emplace_back("HOME", m_scratch.path());
        m_env.emplace_back("XDG_CONFIG_HOME", m_scratch / "config");
        m_env.emplace_back("XDG_DATA_HOME", m_scratch / "data");
        m_env.emplace_back("TMPDIR", m_scratch.path());
        CoInitialize(nullptr);
        site = new CTestSite();
        ASSERT_EQ(KvCreateJScriptEngine(IID_IActiveScript, reinterpret_cast<void**>(&engine)), S_OK);
        ASSERT_EQ(engine->SetScriptSite(site), S_OK);
        ASSERT_EQ(engine.QueryInterface(&parse), S_OK);
        ASSERT_EQ(parse->InitNew(), S_OK);
    }
    void TearDown() override
    {
        // Interface pointers go before CoUninitialize, and the engine is closed before its last
        // release so that it lets go of the site and the named items. The check covers a SetUp
        // that stopped before the engine existed.
        parse.Release();
        if (engine)
            engine->Close();
        engine.Release();
        site.Release();
        CoUninitialize();
    }
    void addItem(const std::u16string& name, IUnknown* object, DWORD flags)
    {
        // The site must know the item before the engine hears of it, as the engine may ask for it
        // at once. The map keeps a reference. A failing ASSERT leaves just this helper, not the
        // calling test.
        site->items[name] = object;
        ASSERT_EQ(engine->AddNamedItem(name.c_str(), flags), S_OK);
    }
    HRESULT parseText(const std::u16string& code, ULONG startLine = 0, DWORD cookie = 0)
    {
        EXCEPINFO info{};
        const HRESULT hr = parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, cookie, startLine, 0, nullptr, &info);
        // Frees the strings the engine may have put there; tests read error details from the
        // site's records.
        KvClearExcepInfo(&info);
        return hr;
    }
    HRESULT run(const std::u16string& code, SCRIPTSTATE state = SCRIPTSTATE_CONNECTED)
    {
        const HRESULT hr = parseText(code);
        // Text that does not parse leaves the engine's state as it was.
        if (FAILED(hr))
            return hr;
        return engine->SetScriptState(state);
    }
    // Calls the top-level function `name` through the script dispatch.
    HRESULT callGlobal(const std::u16string& name, std::vector<CComVariant> args, VARIANT* result)
    {
        CComPtr<IDispatch> global;
        HRESULT hr = engine->GetScriptDispatch(nullptr, &global);
        if (FAILED(hr))
            return hr;
        // GetIDsOfNames takes non-const strings, so it gets a writable copy.
        std::u16string copy = name;
        LPOLESTR names[1] = {copy.data()};
        DISPID id = 0;
        hr = global->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr))
            return hr;
        // Last argument first, as in CTestEventSource::fire, with `args` still owning the
        // contents.
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(*it);
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        EXCEPINFO info{};
        hr = global->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, &info, nullptr);
        KvClearExcepInfo(&info);
        return hr;
    }
    std::u16string callString(const std::u16string& name, std::vector<CComVariant> args = {})
    {
        CComVariant result;
        EXPECT_EQ(callGlobal(name, std::move(args), &result), S_OK);
        // Reading bstrVal of another type would be invalid, so a non-string result becomes a
        // marker that shows up in the failed comparison.
        return result.vt == VT_BSTR ? std::u16string(KvBstrView(result.bstrVal)) : u"<not a string>";
    }

    // Declared first and so destroyed last: the environment entries that point into the folder go
    // before it.
    ScratchFolder m_scratch;
    std::deque<ScopedEnv> m_env; // not movable: a deque never relocates them
    CComPtr<CTestSite> site;
    CComPtr<IActiveScript> engine;
    CComPtr<IActiveScriptParse> parse;
};

