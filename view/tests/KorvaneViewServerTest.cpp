// The control library as a host and the registration tool see it: registered
// into a scratch registry by kvregsvr, created by its ProgID, its window
// embedded in a host's container, and unregistered.
#include <CKorvaneViewCtrl.h>
#include <KorvaneViewIds.h>
#include <KorvaneViewRegistration.h>

#include <CBaseTranslateInterface.h>
#include <CSharedTranslation.h>
#include <HandleTable.h>
#include <core/tests/GuiTestSupport.h>
#include <framework/testing/KvFrameworkTestEnv.h>
#include <kit/CAxControlHost.h>

#include <QLayout>

namespace {

// The registry tests run the registration tool on the built module and compare the keys under
// HKEY_CLASSES_ROOT with the module's own identifiers. Each test that needs the module registered
// registers it itself, so none depends on another having run first. The embedding test then goes
// from ProgID to container, control window and event sink. The last test skips the registry,
// creates the control class directly and drives its window interface by hand.
const std::string kClassKey = "CLSID\\" + KvGuidToString(CLSID_KorvaneView);
const std::string kPageKey = "CLSID\\" + KvGuidToString(CLSID_KorvaneViewPropPage);
const std::string kTypeLibKey = "TypeLib\\" + KvGuidToString(LIBID_KorvaneViewLib) + "\\1.0";

// Reads a key's default value as text. A missing key and an unreadable value give different marker
// strings, so a failed comparison shows which it was; a value over 4096 bytes also ends as "<no
// value>".
std::string classesValue(const std::string& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != 0)
        return "<missing>";
    std::string data(4096, '\0');
    DWORD size = DWORD(data.size()), type = 0;
    const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
    RegCloseKey(key);
    if (result != 0)
        return "<no value>";
    // The size includes the terminating null when one was stored: "abc" comes back as 4 bytes and
    // is cut to 3. Testing size first keeps an empty value from indexing data[-1].
    data.resize(size && data[size - 1] == '\0' ? size - 1 : size);
    return data;
}

class KorvaneViewServerTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        // This override hides the base fixture's set-up, so it has to be called explicitly.
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
    }
};

} // namespace

TEST_F(KorvaneViewServerTest, RegistersBothClassesAndTheTypeLibrary)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
    EXPECT_EQ(classesValue(kClassKey), kKorvaneViewTypeName);
    // The registered path must be absolute with symbolic links resolved, whatever form the tool
    // was given.
    EXPECT_EQ(classesValue(kClassKey + "\\InprocServer32"), std::filesystem::canonical(KV_KORVANEVIEW_MODULE).string());
    EXPECT_EQ(classesValue(kClassKey + "\\ProgID"), kKorvaneViewProgId);
    EXPECT_EQ(classesValue(std::string(kKorvaneViewProgId) + "\\CLSID"), KvGuidToString(CLSID_KorvaneView));
    EXPECT_EQ(classesValue(kPageKey), kKorvaneViewPropPageTypeName);
    EXPECT_EQ(classesValue(std::string(kKorvaneViewPropPageProgId) + "\\CLSID"), KvGuidToString(CLSID_KorvaneViewPropPage));
    EXPECT_EQ(classesValue(kTypeLibKey), "KorvaneView ActiveX Control module");

    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", KV_KORVANEVIEW_MODULE}), 0);
    for (const std::string& key : {kClassKey, kPageKey, std::string(kKorvaneViewProgId),
                                   std::string(kKorvaneViewPropPageProgId), kTypeLibKey})
        EXPECT_FALSE(classesKeyExists(key)) << key;
}

TEST_F(KorvaneViewServerTest, UnregisteringWithoutTheTypeLibraryFailsAndKeepsTheClasses)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
    // Deletes the library's key with every version below it, so unregistering finds no type
    // library.
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, ("TypeLib\\" + KvGuidToString(LIBID_KorvaneViewLib)).c_str()), 0);

    // The exit code alone would not show a half-done removal, so the keys are checked too.
    EXPECT_NE(runRegsvr(KV_REGSVR, {"-s", "-u", KV_KORVANEVIEW_MODULE}), 0);
    EXPECT_TRUE(classesKeyExists(kClassKey));
    EXPECT_TRUE(classesKeyExists(kPageKey));
    EXPECT_TRUE(classesKeyExists(kKorvaneViewProgId));
}

TEST_F(KorvaneViewServerTest, HostCreatesTheControlByProgIdAndEmbedsItsWindow)
{
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_KORVANEVIEW_MODULE}), 0);
    // the host publishes its translation object before it creates the control
    CSharedTranslation<CBaseTranslateInterface> hostTranslation;
    ASSERT_TRUE(hostTranslation.isPublished());
    QWidget frame;
    frame.resize(640, 480);
    auto* host = new CAxControlHost(&frame); // owned by the frame
    host->setGeometry(0, 0, 640, 480);
    frame.show();

    ASSERT_EQ(host->createControl(kKorvaneViewProgIdW), S_OK);
    // loading the library made the control's own translation object, which stays unpublished
    EXPECT_EQ(lookupSharedTranslation(), static_cast<ITranslateInterface*>(&hostTranslation));
    QWidget* window = host->controlWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), host);
    // Showing and resizing may need events handled first, so this polls instead of checking once.
    EXPECT_TRUE(waitFor([&] { return window->isVisible() && window->size() == host->size(); }));

    CComPtr<_DKorvaneView> view;
    ASSERT_EQ(host->queryControl(&view), S_OK);
    DISPID id = 0;
    // Automation matches names without regard to case, so lower case must do; -552 is the standard
    // DISPID_ABOUTBOX.
    LPOLESTR name = const_cast<LPOLESTR>(u"aboutbox");
    EXPECT_EQ(view->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, -552);

    // the host's sink is connected to the default source interface
    CComPtr<IDispatch> sink;
    ASSERT_EQ(host->queryControl(&sink), S_OK); // any IDispatch serves as a sink here
    EXPECT_EQ(host->adviseEvents(sink), S_OK);

    // QPointer turns null once the widget is deleted. No events run in between, so the window must
    // go within destroyControl itself, although view and sink still hold references to the
    // control.
    QPointer<QWidget> watched(window);
    host->destroyControl();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(host->controlWidget(), nullptr);
}

TEST_F(KorvaneViewServerTest, ControlWindowNeedsALiveParent)
{
    CComObject<CKorvaneViewCtrl>* raw = nullptr;
    // CreateInstance returns the object with a reference count of zero; the QueryInterface below
    // takes the first reference, which control then owns.
    ASSERT_EQ(CComObject<CKorvaneViewCtrl>::CreateInstance(&raw), S_OK);
    CComPtr<IQtControl> control;
    ASSERT_EQ(raw->QueryInterface(IID_IQtControl, reinterpret_cast<void**>(&control)), S_OK);
    // Starts non-zero so that the check for 0 proves the failed call cleared it.
    HWND window = 1;
    EXPECT_EQ(control->CreateControlWindow(0x7FFFFFF0u, &window), E_INVALIDARG);
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(control->GetControlWindow(&window), S_FALSE);
    EXPECT_EQ(control->DestroyControlWindow(), S_FALSE);

    // the container going first takes the control's window with it
    auto container = std::make_unique<QWidget>();
    ASSERT_EQ(control->CreateControlWindow(CHandleTable::instance().windowHandle(container.get()), &window), S_OK);
    EXPECT_NE(CHandleTable::instance().window(window), nullptr);
    container.reset();
    // Checked before GetControlWindow, which may overwrite the old handle kept in window.
    EXPECT_EQ(CHandleTable::instance().window(window), nullptr);
    EXPECT_EQ(control->GetControlWindow(&window), S_FALSE);
}
