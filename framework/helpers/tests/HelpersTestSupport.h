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
#include <framework/testing/KvTestScriptHost.h>

#include <QApplication>

#include <string>
#include <vector>

// The tests' one application (for the widget tests), made on first use and
// kept to the end of the process.
inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "HelpersTests";
    static char* argv[] = {name, nullptr};
    static QApplication* s_app = new QApplication(argc, argv); // the tests' one application, kept to the end
    (void)s_app;
}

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

    // ---- the script engine (started on first use): see KvTestScriptHost
    void addScriptItem(const char16_t* name, IDispatch* object) { m_script.addItem(name, object); }
    HRESULT runScript(const std::u16string& code) { return m_script.run(code); }
    CComVariant callScript(const char16_t* name, std::vector<CComVariant> args = {})
    {
        return m_script.call(name, std::move(args));
    }
    std::string scriptText(const char16_t* name, std::vector<CComVariant> args = {})
    {
        return m_script.text(name, std::move(args));
    }
    std::string scriptErrors() const { return m_script.errors(); }
    void closeScript() { m_script.close(); }

    std::vector<KvMessageBoxRequest> m_boxes; // the boxes the code under test asked for

private:
    CComPtr<IObjectLoader> m_loader;
    KvMessageBoxHandler m_previousBoxHandler;
    KvTestScriptHost m_script;
};
