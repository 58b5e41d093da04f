// PaneronTestSupport: what the dialog runtime's tests share: the framework
// test folder with the JScript engine, the object loader and Paneron.so
// registered, a QApplication, recorded message boxes, and an engine made
// through the registry with a stand-in dialog host whose window control is a
// flow panel filling the host's widget. Test code only; the test's thread.
#pragma once

#include "FakeDialogHost.h"

#include <framework/dialogs/PaneronLib.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <platform/tests/RecordingMessageBoxes.h>
#include <TextConv.h>

#include <QApplication>

#include <fstream>
#include <string>
#include <vector>

inline QApplication& PaneronTestApplication()
{
    static int argc = 1;
    static char name[] = "PaneronTests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *static_cast<QApplication*>(QApplication::instance());
}

class PaneronTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        PaneronTestApplication();
        for (const char* module : {"JScript.so", "KVObjectLoader.so", "Vocabra.so"})
            ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/" + module}), 0) << module;
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", panelModulePath()}), 0);
    }
    void TearDown() override
    {
        cleanUp();
        KvFrameworkTest::TearDown();
    }

    // The Paneron.so the engine is made from (a copy with descriptors may replace it).
    virtual std::string panelModulePath() { return KV_PANERON_MODULE; }

    // A new engine made by its class id, with a fresh host.
    void makeEngine()
    {
        cleanUp();
        m_host = std::make_unique<FakeDialogHost>([](IDControl** out) { return makePanel(out); });
        ASSERT_EQ(m_engine.CoCreateInstance(CLSID_DMFCEngine), S_OK);
        ASSERT_TRUE(m_engine);
        m_engine.QueryInterface(&m_windowSide.p);
    }
    // Runs a definition (XML text or a path) through a new engine; Initialize's answer.
    HRESULT run(const std::string& definition)
    {
        makeEngine();
        if (!m_engine)
            return E_FAIL;
        CComVariant document(CComBSTR(utf8ToUtf16(definition)));
        return m_engine->Initialize(m_host->token(), document);
    }
    // The control of that name (null when none).
    CComPtr<IDControl> control(const char16_t* name)
    {
        CComPtr<IDControl> found;
        CComBSTR text(name);
        if (m_engine)
            m_engine->GetControl(text, &found);
        return found;
    }
    // A top-level function of the dialog's script, called with arguments in script order.
    CComVariant call(const char16_t* name, std::vector<CComVariant> args = {})
    {
        CComVariant result;
        CComPtr<IDispatch> global;
        if (!m_engine || m_engine->GetScriptEngine(&global) != S_OK || !global) {
            ADD_FAILURE() << "no script";
            return result;
        }
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(global->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) {
            ADD_FAILURE() << "no function " << utf16ToUtf8(name);
            return result;
        }
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(*it);
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        global->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        return result;
    }
    std::string text(const char16_t* function, std::vector<CComVariant> args = {})
    {
        const CComVariant v = call(function, std::move(args));
        return v.vt == VT_BSTR ? KvBstrToUtf8(v.bstrVal) : "<vt " + std::to_string(v.vt) + ">";
    }
    void cleanUp()
    {
        if (m_host)
            m_host->forget();
        m_windowSide = nullptr;
        if (m_engine)
            m_engine->CleanUp();
        m_engine = nullptr;
        m_host.reset();
    }
    // The script error log's lines.
    std::vector<std::string> errorLogLines()
    {
        std::vector<std::string> lines;
        std::ifstream in(dataFolder() + "/Omnivell/Logs/dialog.errors.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A flow panel of the registered library (the stand-in window control).
    static HRESULT makePanel(IDControl** out)
    {
        CComPtr<IDControl> panel;
        const HRESULT hr = panel.CoCreateInstance(CLSID_DPanel);
        *out = panel.Detach();
        return hr;
    }

    std::unique_ptr<FakeDialogHost> m_host;
    CComPtr<IDEngine> m_engine;
    CComPtr<IDEngineWindowSide> m_windowSide;
    CRecordingMessageBoxes m_boxes;

private:
};
