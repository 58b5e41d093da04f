// KvTestScriptHost: a JScript engine made by its ProgID as the dialog host and
// the services make it, with a recording site (CTestSite) that serves objects
// as named items, and calls of the script's top-level functions as a host
// makes them. Started on first use, so it finds the test's registry. Test
// code only; the test's thread.
#pragma once

#include <platform/tests/ScriptTestSupport.h>

#include <string>
#include <vector>

class KvTestScriptHost {
public:
    KvTestScriptHost() = default;
    ~KvTestScriptHost() { close(); }
    KvTestScriptHost(const KvTestScriptHost&) = delete;
    KvTestScriptHost& operator=(const KvTestScriptHost&) = delete;

    // Makes the engine unless it runs; false (with a test failure) when it cannot.
    bool start()
    {
        if (m_engine)
            return true;
        m_site = new CTestSite();
        if (m_engine.CoCreateInstance(u"JScript") != S_OK || !m_engine) {
            ADD_FAILURE() << "no JScript engine";
            return false;
        }
        EXPECT_EQ(m_engine->SetScriptSite(m_site), S_OK);
        EXPECT_EQ(m_engine.QueryInterface(&m_parse), S_OK);
        if (!m_parse)
            return false;
        EXPECT_EQ(m_parse->InitNew(), S_OK);
        return true;
    }
    // Makes `object` the script's global `name`.
    void addItem(const char16_t* name, IUnknown* object)
    {
        if (!start())
            return;
        m_site->items[name] = object;
        EXPECT_EQ(m_engine->AddNamedItem(name, SCRIPTITEM_ISVISIBLE), S_OK);
    }
    // Parses `code` and connects the engine, so its top-level code runs.
    HRESULT run(const std::u16string& code)
    {
        if (!start())
            return E_FAIL;
        EXCEPINFO info{};
        HRESULT hr = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
        KvClearExcepInfo(&info);
        if (SUCCEEDED(hr))
            hr = m_engine->SetScriptState(SCRIPTSTATE_CONNECTED);
        return hr;
    }
    // Calls the script's top-level function `name` through the script dispatch.
    CComVariant call(const char16_t* name, std::vector<CComVariant> args = {})
    {
        CComVariant result;
        CComPtr<IDispatch> global;
        if (!m_engine || FAILED(m_engine->GetScriptDispatch(nullptr, &global)) || !global) {
            ADD_FAILURE() << "no script dispatch";
            return result;
        }
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(global->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << KvBstrToUtf8(CComBSTR(name));
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(*it);
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        EXCEPINFO info{};
        EXPECT_EQ(global->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, nullptr), S_OK)
            << KvBstrToUtf8(CComBSTR(name)) << ": " << KvBstrToUtf8(info.bstrDescription);
        KvClearExcepInfo(&info);
        return result;
    }
    // The result of call as text ("<not text ...>" otherwise).
    std::string text(const char16_t* name, std::vector<CComVariant> args = {})
    {
        const CComVariant v = call(name, std::move(args));
        return v.vt == VT_BSTR ? KvBstrToUtf8(v.bstrVal) : "<not text: vt " + std::to_string(v.vt) + ">";
    }
    // The errors the site recorded, one per line.
    std::string errors() const
    {
        std::string all;
        if (m_site)
            for (const RecordedError& e : m_site->errors)
                all += KvBstrToUtf8(CComBSTR(e.description.c_str())) + " (line " + std::to_string(e.line) + ")\n";
        return all;
    }
    // The recording site (null before the engine was started).
    CTestSite* site() const { return m_site; }
    // Closes the engine before the test's COM goes.
    void close()
    {
        m_parse = nullptr;
        if (m_engine)
            m_engine->Close();
        m_engine = nullptr;
        m_site = nullptr;
    }

private:
    CComPtr<CTestSite> m_site;
    CComPtr<IActiveScript> m_engine;
    CComPtr<IActiveScriptParse> m_parse;
};
