// The main program's way to the bar: the object loader made through COM,
// asked for module "Trelliq", object "Omnivell.ShellTrelliq"; then the host's
// calls in its order through that object.
#include "TrelliqInterfaces.h"
#include "TrelliqModelFixture.h"

#include <framework/loader/IObjectLoader.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <HandleTable.h>

#include <QWidget>

namespace {

class TrelliqLoaderTest : public KvFrameworkTest {};

} // namespace

TEST_F(TrelliqLoaderTest, TheLoaderMakesTheShellBarFromTheTrelliqModule)
{
    // Qt needs the application object before any widget exists, and this test creates a QWidget
    // further down.
    kvEnsureShellTestApplication();
    // The loader's ProgID can be resolved once its module is registered, so this step comes before
    // CoCreateInstance. The test itself registers just this module; the bar's module is asked for
    // by name.
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/KVObjectLoader.so"}), 0);
    CComPtr<IObjectLoader> loader;
    ASSERT_EQ(loader.CoCreateInstance(u"Korvane.ObjectLoader"), S_OK);
    CComBSTR module(u"Trelliq");
    CComBSTR object(kShellTrelliqObjectName);
    CComPtr<IDispatch> created;
    ASSERT_EQ(loader->CreateObject(module, object, &created), S_OK);
    CComQIPtr<ITrelliq> bar(created.p);
    ASSERT_TRUE(bar);
    CComBSTR unknown(u"Omnivell.Nothing");
    CComPtr<IDispatch> none;
    // The module name is good and the object name is not, so the error concerns the class.
    EXPECT_EQ(loader->CreateObject(module, unknown, &none), CLASS_E_CLASSNOTAVAILABLE);

    // the host's order: flags 8, Initialize with its navigation service, the window, updates
    CComPtr<INavigateSupport> siteHolder;
    // siteHolder keeps the host alive; site is a plain pointer for setting it up.
    CComObject<CFakeNavigateHost>* site = trelliqMakeHost(siteHolder);
    site->setLocationPath("/");
    EXPECT_EQ(bar->put_flags(8), S_OK);
    EXPECT_EQ(bar->Initialize(siteHolder), S_OK);
    QWidget host;
    host.resize(300, 22);
    EXPECT_EQ(bar->CreateControl(CHandleTable::instance().windowHandle(&host)), S_OK);
    EXPECT_EQ(bar->UpdateComponentData(), S_OK);
    CComQIPtr<IOleWindow> window(bar.p);
    ASSERT_TRUE(window);
    HWND handle = 0;
    EXPECT_EQ(window->GetWindow(&handle), S_OK);
    EXPECT_NE(CHandleTable::instance().window(handle), nullptr);
    EXPECT_EQ(bar->DestroyControl(), S_OK);
    // The bar object still exists after DestroyControl, but it has no window to report any more.
    EXPECT_EQ(window->GetWindow(&handle), E_FAIL);
}

TEST_F(TrelliqLoaderTest, RegisteredClassesAreCreatableByProgId)
{
    kvEnsureShellTestApplication();
    const std::string module = binFolder() + "/Trelliq.so";
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", module}), 0);
    // The versioned and the unversioned ProgID must both work. The bar is released in each round,
    // before the module is unregistered below.
    for (const char16_t* progId : {u"Omnivell.ShellTrelliq", u"Omnivell.ShellTrelliq.1", u"Omnivell.Trelliq"}) {
        SCOPED_TRACE(QString::fromUtf16(progId).toStdString());
        CComPtr<ITrelliq> bar;
        EXPECT_EQ(bar.CoCreateInstance(progId), S_OK);
        EXPECT_TRUE(bar);
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Omnivell.ShellTrelliq", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ShellTrelliq);
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", module}), 0);
    // Once the module is unregistered, the ProgID that resolved a moment ago must be unknown.
    EXPECT_NE(CLSIDFromProgID(u"Omnivell.ShellTrelliq", &clsid), S_OK);
}
