// The helpers' diagnostics: their own log file and debug key (the profile of
// this library), log deltas across the tick counter's wrap, error texts, and
// reports to the outside error-report object or, without one, a box.
#include "HelpersTestSupport.h"

#include <Registry.h>
#include <com/ComServer.h>
#include <shared/OmnivellDiagnostics.h>

#include <regex>

namespace {

// The outside error-report object's shape: the report method in slot 7.
struct IFakeErrorReport : IDispatch {
    // IUnknown fills slots 0 to 2 and IDispatch slots 3 to 6, so the first virtual added here
    // lands in slot 7. Another virtual declared ahead of it would push it out of place for callers
    // that reach it by slot.
    virtual HRESULT Report(LONG kind, BSTR source, BSTR text) = 0;
};

// The fake is created through a class factory, so the test holds no pointer to it. Its calls are
// therefore kept outside the object, where they outlive its release; SetUp empties the list.
std::vector<std::string>& reports()
{
    static std::vector<std::string> s_reports; // this test program's record
    return s_reports;
}

class CFakeErrorReport final : public IFakeErrorReport {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // An unknown interface is refused with the out pointer already null and the count
        // untouched.
        if (riid != IID_IUnknown && riid != kErrorReportIid && riid != IID_IDispatch)
            return E_NOINTERFACE;
        *object = static_cast<IFakeErrorReport*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        // The new count sits in a local because m_refs no longer exists once the object has
        // deleted itself.
        return n;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT Report(LONG kind, BSTR source, BSTR text) override
    {
        reports().push_back(std::to_string(kind) + "|" + KvBstrToUtf8(source) + "|" + KvBstrToUtf8(text));
        return S_OK;
    }

    static HRESULT create(IUnknown* outer, REFIID riid, void** object)
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The count starts at 0, so this smart pointer takes it to 1 and QueryInterface adds the
        // caller's reference. If the query fails, leaving the function drops the count back to 0
        // and frees the object.
        CComPtr<IUnknown> made(static_cast<IFakeErrorReport*>(new CFakeErrorReport()));
        return made->QueryInterface(riid, object);
    }

private:
    ULONG m_refs = 0;
};

} // namespace

class HelpersDiagnostics : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        // The lambda captures the fixture and reads m_tick at call time, so a test moves the clock
        // by changing the field. TearDown has to reset again, before the fixture that the lambda
        // points to is gone.
        _ResetDiagnosticsState([this] { return m_tick; });
        reports().clear();
    }
    void TearDown() override
    {
        _ResetDiagnosticsState();
        HelpersTest::TearDown();
    }
    std::string logFile() { return dataFolder() + "/Omnivell/Logs/Korvane.log"; }
    void setDebug(DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  0);
        RegSetValueExA(key, "debug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    // This start is 0x100 ticks short of the wrap: adding 0x200 leaves 0x00000100, and the
    // unsigned difference is still 0x200, or 512.
    DWORD m_tick = 0xFFFFFF00u;
};

TEST_F(HelpersDiagnostics, OwnLogFileAndDeltasAcrossTheWrap)
{
    EXPECT_EQ(GetLogFilePath(), CString(logFile()));
    std::filesystem::create_directories(dataFolder() + "/Omnivell/Logs");
    LogMessage("first");
    m_tick += 0x200; // the 32-bit counter wraps between the two lines
    LogMessage("second");
    const std::string text = ScratchFolder::readFile(logFile());
    // The first line after a reset has a delta of 0 and the second 512, both padded to four
    // characters. The date is matched by shape only, as it comes from the real clock.
    const std::regex lines(R"(^\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\]\[   0\] first\n)"
                           R"(\[[^\]]+\]\[ 512\] second\n$)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST_F(HelpersDiagnostics, DebugSwitchIsTheHelpersKey)
{
    std::filesystem::create_directories(dataFolder() + "/Omnivell/Logs");
    DebugLog("hidden");
    EXPECT_FALSE(IsDebugMode());
    EXPECT_EQ(ScratchFolder::readFile(logFile()), "");
    // The second half begins from fresh state, so the answer of the earlier IsDebugMode call
    // cannot carry over once the key is written.
    _ResetDiagnosticsState([this] { return m_tick; });
    setDebug(1);
    EXPECT_TRUE(IsDebugMode());
    DebugLog("shown %d", 7);
    EXPECT_NE(ScratchFolder::readFile(logFile()).find("shown 7"), std::string::npos);
    CString text;
    va_list none{};
    FormatErrorMessage(text, 5, "Cannot do it", none);
    EXPECT_EQ(text, CString("Cannot do it\r\n\r\nError code: 0x00000005 (" + std::string(GetSystemErrorText(5).GetString()) + ")"));
}

TEST_F(HelpersDiagnostics, ReportsReachTheErrorReportObjectWhenOneIsThere)
{
    SendErrorToSink(CString("no sink yet"));
    // Exactly one outcome is accepted: 1 box + 0 on the user-interface thread, or 0 boxes + 1
    // elsewhere.
    ASSERT_EQ(m_boxes.size() + (KvIsUserInterfaceThread() ? 0u : 1u), 1u); // a box, or a log line off the UI thread
    if (!m_boxes.empty()) {
        EXPECT_EQ(m_boxes.back().caption, "Omnivell Engine");
    }

    CComPtr<IClassFactory> factory;
    ASSERT_EQ(KvCreateClassFactory(&CFakeErrorReport::create, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    // From here until the revoke, the fake can be created by the class id that the report code
    // looks for.
    ASSERT_EQ(CoRegisterClassObject(kErrorReportClsid, factory, CLSCTX_INPROC_SERVER, 0, &cookie), S_OK);
    const std::size_t boxesBefore = m_boxes.size();
    ReportErrorToSink(2, "Failed to %s.", "open");
    // The class is revoked before the assertions, since a failing ASSERT leaves the test at once
    // and would keep it registered for later ones.
    CoRevokeClassObject(cookie);
    ASSERT_EQ(reports().size(), 1u);
    // Finding the text at position 0 makes this a prefix check: kind 0, an empty source, then the
    // message with code 2 in hex. The system's wording after the bracket is left open.
    EXPECT_EQ(reports()[0].rfind("0||Failed to open.; 0x00000002 (", 0), 0u) << reports()[0];
    EXPECT_EQ(m_boxes.size(), boxesBefore); // debug mode is off: logged, and the sink got it
}
