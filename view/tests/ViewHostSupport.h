// What the tests of the control as a host sees it share: a scratch registry
// with the control registered, the control created by its ProgID in a host
// container, calls by name through IDispatch, an event sink that records the
// events by name, and fixture trees made at run time.
#pragma once

#include <core/tests/TestFixedDrives.h>
#include <CKorvaneViewCtrl.h>
#include <CMyFrame.h>
#include <CSummarySwitchWindows.h>
#include <CViewWindow.h>
#include <CResultsViewAdapter.h>
#include <CTextElement.h>
#include <CViewDirInfo.h>
#include <KorvaneViewIds.h>

#include <CCacheUpdater.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CConfiguration.h>
#include <CKVDiskCache.h>
#include <HandleTable.h>
#include <Registry.h>
#include <core/tests/GuiTestSupport.h>
#include <core/tests/ScanFixture.h>
#include <framework/testing/KvFrameworkTestEnv.h>
#include <kit/CAxControlHost.h>

#include <kit/CXTPDockingPane.h>
#include <kit/CXTPDockingPaneTabbedContainer.h>
#include <CAnalyzeThread.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viewtest {

struct CFiredEvent {
    std::string name;
    std::vector<std::string> args; // declaration order, as text
};

// Records every event of the control by the name its DISPID has.
class CEventSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CEventSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    std::vector<CFiredEvent> m_events;
    std::function<void(const CFiredEvent&)> m_onEvent; // runs inside the firing

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        static const char* const kNames[] = {"",
                                             "OnAnalyzeInProgress",
                                             "OnAnalyzeStarted",
                                             "OnAnalyzeFinished",
                                             "OnAnalyzeCanceled",
                                             "SynchroView",
                                             "OnAnalyzeAllDrivesInProgress",
                                             "OnAnalyzeAllDrivesCanceled",
                                             "OnAnalyzeAllDrivesFinished"};
        CFiredEvent event{id >= 1 && id <= 8 ? kNames[id] : "unknown", {}};
        for (UINT i = params->cArgs; i-- > 0;) {
            CComVariant text;
            VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR);
            event.args.push_back(KvBstrToUtf8(text.bstrVal));
        }
        m_events.push_back(event);
        if (m_onEvent)
            m_onEvent(m_events.back());
        return S_OK;
    }

    int count(const std::string& name) const
    {
        int n = 0;
        for (const CFiredEvent& e : m_events)
            n += e.name == name;
        return n;
    }
    // The names without the progress events.
    std::vector<std::string> milestones() const
    {
        std::vector<std::string> out;
        for (const CFiredEvent& e : m_events)
            if (e.name != "OnAnalyzeInProgress" && e.name != "OnAnalyzeAllDrivesInProgress")
                out.push_back(e.name);
        return out;
    }
};

// A fixture tree: `folders` folders of `filesPerFolder` files of 1000 bytes each.
inline void makeTree(const std::string& root, int folders, int filesPerFolder)
{
    std::filesystem::create_directories(root);
    for (int f = 0; f < folders; ++f) {
        const std::string folder = root + "/d" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < filesPerFolder; ++i)
            scanfixture::writeFile(folder + "/f" + std::to_string(i) + ".bin", 1000);
    }
}

// Holds a scan paused until the test lets it go on, or at the latest for a
// while, so a fault that waits for the scan's end on the user-interface thread
// fails the test instead of hanging it.
class CPauseRelease {
public:
    explicit CPauseRelease(CAnalyzeThread& thread) : m_thread(thread)
    {
        m_thread.pauseAnalyze(true);
        m_watch = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_isReleased; });
            if (m_resumes)
                m_thread.pauseAnalyze(false);
        });
    }
    ~CPauseRelease() { release(); }
    // The scan goes on.
    void release() { _end(true); }
    // The scan stays paused and the thread is not touched again (it is about to go).
    void forget() { _end(false); }

private:
    void _end(bool resumes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_isReleased)
                return;
            m_isReleased = true;
            m_resumes = resumes;
        }
        m_changed.notify_all();
        m_watch.join();
    }

    CAnalyzeThread& m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_isReleased = false;
    bool m_resumes = true;
    std::thread m_watch;
};

// A host window with the control created by ProgID and a sink advised.
class ViewHostTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
        standInForTheFixedDrivesInTests();
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
        // the program's English table, published before the control loads, as the program does
        setLanguage("KorvaneProgram");
        m_translation = std::make_unique<CSharedTranslation<COmnivellLocalization>>();
        m_translation->load(CString());
        ASSERT_TRUE(m_translation->isLoaded());
        m_frame = std::make_unique<QWidget>();
        m_frame->resize(900, 600);
        m_host = new CAxControlHost(m_frame.get()); // owned by the frame
        m_host->setGeometry(0, 0, 900, 600);
        m_frame->show();
        ASSERT_EQ(m_host->createControl(kKorvaneViewProgIdW), S_OK);
        ASSERT_EQ(m_host->queryControl(&m_dispatch), S_OK);
        ASSERT_EQ(CComObject<CEventSink>::CreateInstance(&m_sinkObject), S_OK);
        m_sink = m_sinkObject; // the reference that keeps it
        ASSERT_EQ(m_host->adviseEvents(m_sink), S_OK);
    }
    void TearDown() override
    {
        destroyControl();
        releaseConfiguration();
        m_sink.Release();
        m_frame.reset();
        m_translation.reset();
        KvFrameworkTest::TearDown();
    }

    // The user's language: the folder below Resources/Langs the translator reads.
    static void setLanguage(const std::string& language)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  0);
        ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(language.c_str()),
                                 DWORD(language.size() + 1)),
                  0);
        RegCloseKey(key);
    }

    void destroyControl()
    {
        if (m_host)
            m_host->destroyControl();
        m_dispatch.Release();
    }

    // Hands a configuration of this process over by its typed token (host mode).
    void useHostConfiguration()
    {
        m_configuration = std::make_unique<CConfiguration>();
        m_configuration->setLimitedCacheInExe(false);
        m_token = CHandleTable::instance().registerObject(m_configuration.get());
        ASSERT_EQ(call(u"SetConfiguration", {CComVariant(LONG(m_token))}).vt, VT_EMPTY);
    }
    void releaseConfiguration()
    {
        if (m_token)
            CHandleTable::instance().release(m_token);
        m_token = 0;
        if (m_configuration)
            m_configuration->getCacheUpdater().stop();
        m_configuration.reset();
    }

    // Calls a member by name (GetIDsOfNames, then Invoke); the result variant.
    CComVariant call(const char16_t* name, std::vector<CComVariant> args = {}, HRESULT* hr = nullptr)
    {
        DISPID id = 0;
        LPOLESTR names = const_cast<LPOLESTR>(name);
        HRESULT result = m_dispatch->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
        CComVariant out;
        if (SUCCEEDED(result)) {
            std::vector<VARIANT> reversed(args.rbegin(), args.rend());
            DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
            result = m_dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &out, nullptr, nullptr);
        }
        if (hr)
            *hr = result;
        else
            EXPECT_EQ(result, S_OK) << KvBstrToUtf8(CComBSTR(name));
        return out;
    }
    static CComVariant text(const std::string& value)
    {
        CComVariant v;
        v.vt = VT_BSTR;
        v.bstrVal = KvBstrFromUtf8(value);
        return v;
    }
    std::string navigatedPath()
    {
        const CComVariant path = call(u"GetNavigatedPath");
        return path.vt == VT_BSTR ? KvBstrToUtf8(path.bstrVal) : "<not a string>";
    }
    bool boolCall(const char16_t* name) { return call(name).boolVal == VARIANT_TRUE; }

    // Waits until the named event has come `count` times in all.
    bool waitForEvent(const std::string& name, int count = 1, int timeoutMs = 30000)
    {
        return waitFor([&] { return m_sinkObject->count(name) >= count; }, timeoutMs);
    }

    QWidget* controlWidget() const { return m_host->controlWidget(); }
    template <class T>
    T* findInControl(const char* name) const
    {
        return controlWidget() ? controlWidget()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // A page of the control's frame by its class (the pages have no meta-object of their own).
    template <class T>
    T* pageInControl() const
    {
        if (!controlWidget())
            return nullptr;
        for (QWidget* child : controlWidget()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<T*>(child))
                return page;
        return nullptr;
    }
    // The number of files the summary page's shown overview (folder or drive) holds ("16,000");
    // the page takes new figures into its elements at once, painted or not.
    QString shownFileCount() const
    {
        auto* summary = pageInControl<CSummarySwitchWindows>();
        auto* overview = summary ? dynamic_cast<CViewWindow*>(summary->getShownChild()) : nullptr;
        if (!overview)
            return QStringLiteral("<no overview page>");
        auto* files = dynamic_cast<CTextElement*>(overview->getUIElements()->find("Number_files"));
        return files ? QString::fromStdString(files->getText().str()) : QStringLiteral("<no files element>");
    }
    // A docking pane of the control's frame by id, null when there is none.
    CXTPDockingPane* paneInControl(int id) const
    {
        auto* frame = pageInControl<CMyFrame>();
        return frame ? frame->pane(id) : nullptr;
    }
    // The page a pane shows, null when there is none.
    QWidget* pageOfPane(int id) const
    {
        CXTPDockingPane* pane = paneInControl(id);
        return pane ? pane->GetChild() : nullptr;
    }
    // The path the result pages show.
    std::string shownPath() const
    {
        auto* frame = pageInControl<CMyFrame>();
        return frame ? frame->resultPages()->view().getShownPath().str() : std::string("<no frame>");
    }

    std::unique_ptr<CSharedTranslation<COmnivellLocalization>> m_translation;
    std::unique_ptr<QWidget> m_frame;
    CAxControlHost* m_host = nullptr;
    CComPtr<IDispatch> m_dispatch;
    CComObject<CEventSink>* m_sinkObject = nullptr;
    CComPtr<IDispatch> m_sink;
    std::unique_ptr<CConfiguration> m_configuration;
    std::uint32_t m_token = 0;
};

} // namespace viewtest
