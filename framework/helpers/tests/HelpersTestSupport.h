// HelpersTestSupport: what the general helpers' tests share: the framework
// test folder with the JScript engine, the object loader and Helpers.so
// registered in its registry, creation of a service through the object loader
// (as scripts and programs make them), and a JScript engine that can be handed
// objects as named items and whose top-level functions the test calls.
// Test code only; the user-interface (test) thread.
#pragma once

#include <MessageBoxService.h>
#include <framework/loader/IObjectLoader.h>
#include <framework/testing/KvFrameworkTestEnv.h>
#include <platform/tests/ScriptTestSupport.h>

#include <string>
#include <vector>

class HelpersTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        // boxes are recorded and answered, never shown: a test must not wait for a person
        m_previousBoxHandler = KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
            m_boxes.push_back(request);
            return KvMessageBoxDefaultAnswer(request.type);
        });
        for (const char* module : {"JScript.so", "KVObjectLoader.so", "Helpers.so"})
            ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/" + module}), 0) << module;
    }
    void TearDown() override
    {
        closeScript();
        m_loader = nullptr;
        KvSetMessageBoxHandler(m_previousBoxHandler);
        KvFrameworkTest::TearDown();
    }

    // The object loader of the test, made by its class id as the services make it.
    IObjectLoader* loader()
    {
        if (!m_loader) {
            EXPECT_EQ(m_loader.CoCreateInstance(CLSID_ObjectLoader), S_OK);
        }
        return m_loader;
    }
    // An object of module (default "Helpers") made through the object loader;
    // *hr (when given) receives the loader's answer.
    CComPtr<IDispatch> createThroughLoader(const char16_t* object, HRESULT* hr = nullptr,
                                           const char16_t* module = u"Helpers")
    {
        CComPtr<IDispatch> result;
        const CComBSTR moduleName(module), objectName(object);
        const HRESULT answer = loader() ? loader()->CreateObject(moduleName, objectName, &result) : E_FAIL;
        if (hr)
            *hr = answer;
        return result;
    }

    // ---- the script engine (started on first use)
    // Makes `object` the script's global `name`.
    void addScriptItem(const char16_t* name, IDispatch* object)
    {
        if (!startScript())
            return;
        m_site->items[name] = object;
        EXPECT_EQ(m_script->AddNamedItem(name, SCRIPTITEM_ISVISIBLE), S_OK);
    }
    HRESULT runScript(const std::u16string& code)
    {
        if (!startScript())
            return E_FAIL;
        EXCEPINFO info{};
        HRESULT hr = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
        KvClearExcepInfo(&info);
        if (SUCCEEDED(hr))
            hr = m_script->SetScriptState(SCRIPTSTATE_CONNECTED);
        return hr;
    }
    // Calls the script's top-level function `name` as a host does.
    CComVariant callScript(const char16_t* name, std::vector<CComVariant> args = {})
    {
        CComVariant result;
        CComPtr<IDispatch> global;
        if (!m_script || FAILED(m_script->GetScriptDispatch(nullptr, &global)) || !global) {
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
    // The result of callScript as text ("<not text ...>" otherwise).
    std::string scriptText(const char16_t* name, std::vector<CComVariant> args = {})
    {
        const CComVariant v = callScript(name, std::move(args));
        return v.vt == VT_BSTR ? KvBstrToUtf8(v.bstrVal) : "<not text: vt " + std::to_string(v.vt) + ">";
    }
    // The errors the script site recorded, one per line.
    std::string scriptErrors() const
    {
        std::string all;
        if (m_site)
            for (const RecordedError& e : m_site->errors)
                all += KvBstrToUtf8(CComBSTR(e.description.c_str())) + " (line " + std::to_string(e.line) + ")\n";
        return all;
    }
    void closeScript()
    {
        m_parse = nullptr;
        if (m_script)
            m_script->Close();
        m_script = nullptr;
        m_site = nullptr;
    }

    std::vector<KvMessageBoxRequest> m_boxes; // the boxes the code under test asked for

private:
    bool startScript()
    {
        if (m_script)
            return true;
        m_site = new CTestSite();
        if (m_script.CoCreateInstance(u"JScript") != S_OK || !m_script) {
            ADD_FAILURE() << "no JScript engine";
            return false;
        }
        EXPECT_EQ(m_script->SetScriptSite(m_site), S_OK);
        EXPECT_EQ(m_script.QueryInterface(&m_parse), S_OK);
        EXPECT_EQ(m_parse->InitNew(), S_OK);
        return m_parse != nullptr;
    }

    CComPtr<IObjectLoader> m_loader;
    KvMessageBoxHandler m_previousBoxHandler;
    CComPtr<CTestSite> m_site;
    CComPtr<IActiveScript> m_script;
    CComPtr<IActiveScriptParse> m_parse;
};
