// The bar objects: the factory's names, the shell object's forwarding, flags,
// Initialize with each kind of site, and the "bkColor" property.
#include "CShellTrelliq.h"
#include "CTrelliqObject.h"
#include "TrelliqItems.h"
#include "TrelliqModelFixture.h"

#include <HandleTable.h>

#include <shared/OmnivellObjectFactory.h>

#include <dlfcn.h>

// This first test goes through the built module, as a program that loads it would, while the later
// ones create the bar classes directly. The factory must match names whatever their case and hand
// out an object that answers for ITrelliq. Each successful call gives the caller one reference,
// which the test releases by hand.
TEST(TrelliqFactoryTest, ServesBothNamesIgnoringCase)
{
    kvEnsureShellTestApplication();
    void* module = ::dlopen(KV_TRELLIQ_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto factory = reinterpret_cast<OmnivellGetObjectFn>(::dlsym(module, "OmnivellGetObject"));
    ASSERT_NE(factory, nullptr);
    IDispatch* object = nullptr;
    EXPECT_EQ(factory(u"omnivell.shelltrelliq", &object), S_OK);
    ASSERT_NE(object, nullptr);
    // The smart pointer takes a second reference, so the Release below drops only the factory's.
    // It lets go at the end of the test by calling into the module, which must still be loaded
    // then.
    CComQIPtr<ITrelliq> bar(object);
    EXPECT_TRUE(bar);
    object->Release();
    EXPECT_EQ(factory(u"Omnivell.Trelliq", &object), S_OK);
    ASSERT_NE(object, nullptr);
    object->Release();
    EXPECT_EQ(factory(u"Omnivell.Arborel", &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory(nullptr, &object), E_INVALIDARG);
}

namespace {

class TrelliqObjectTest : public ::testing::Test {
protected:
    // The assertion ends the setup before the cast if creation fails. The bar has no site and no
    // control yet: each test calls Initialize and CreateControl itself where it needs them.
    void SetUp() override
    {
        ASSERT_EQ(KvCreateComObject<CShellTrelliq>(IID_ITrelliq, reinterpret_cast<void**>(&m_bar)), S_OK);
        m_shell = static_cast<CShellTrelliq*>(m_bar.p);
        m_host.resize(400, 24);
        m_host.show();
    }

    CTrelliqFixtureNamespace m_namespace;
    CComPtr<ITrelliq> m_bar;
    // Borrowed from m_bar and valid only while that holds its reference. It gives the tests the
    // methods that ITrelliq lacks.
    CShellTrelliq* m_shell = nullptr;
    QWidget m_host;
    CComPtr<INavigateSupport> m_siteHolder;
    // The initialiser fills m_siteHolder, so this member must stay declared after it. The holder
    // keeps the host alive; this pointer only reaches its recording fields.
    CComObject<CFakeNavigateHost>* m_site = trelliqMakeHost(m_siteHolder);

    HWND hostHandle() { return CHandleTable::instance().windowHandle(&m_host); }
    // The cast holds only as long as the shell object's inner bar is a CTrelliqObject.
    CTrelliqObject& inner() { return *static_cast<CTrelliqObject*>(m_shell->inner()); }
};

// A site that offers neither INavigateSupport nor ITrelliqSupport.
class CNothingSite : public CComObjectRoot, public IPersist {
public:
    BEGIN_COM_MAP(CNothingSite)
        COM_INTERFACE_ENTRY(IPersist)
    END_COM_MAP()
    HRESULT GetClassID(CLSID* clsid) noexcept override
    {
        if (clsid)
            *clsid = CLSID_NULL;
        return S_OK;
    }
};

} // namespace

TEST_F(TrelliqObjectTest, TheHostsOrderShowsItsLocation)
{
    m_namespace.mkdirs("a/b");
    m_site->setLocationPath(m_namespace.data() + "/a/b");
    // create, flags, Initialize, CreateControl, UpdateComponentData
    EXPECT_EQ(m_bar->put_flags(8), S_OK);
    EXPECT_EQ(m_bar->Initialize(m_siteHolder), S_OK);
    ASSERT_NE(m_shell->supportObject(), nullptr);
    // The flags were set before Initialize, so the support object must pick up a value stored
    // earlier rather than wait for the next put_flags.
    EXPECT_TRUE(m_shell->supportObject()->isFileSystemMode());
    EXPECT_EQ(m_bar->CreateControl(hostHandle()), S_OK);
    EXPECT_EQ(m_bar->UpdateComponentData(), S_OK);
    // The folder a/b in the data volume gives three segments: the volume's root as its label with
    // the mount path in brackets, then one for each folder below it.
    EXPECT_EQ(trelliqReadSegments(inner().support()),
              (std::vector<std::u16string>{trelliqUtf16("Data (" + m_namespace.data() + ")"), u"a", u"b"}));
    // the window is a child of the host's window, reachable through IOleWindow
    CComQIPtr<IOleWindow> window(m_bar.p);
    ASSERT_TRUE(window);
    HWND handle = 0;
    EXPECT_EQ(window->GetWindow(&handle), S_OK);
    QWidget* bar = CHandleTable::instance().window(handle);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &m_host);
    // a second CreateControl keeps the window
    EXPECT_EQ(m_bar->CreateControl(hostHandle()), S_OK);
    HWND again = 0;
    window->GetWindow(&again);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(window->GetWindow(nullptr), E_POINTER);
    EXPECT_EQ(window->ContextSensitiveHelp(TRUE), E_NOTIMPL);
    // a navigation in the view: the next update shows it
    m_site->setLocationPath(m_namespace.data() + "/a");
    EXPECT_EQ(m_bar->UpdateComponentData(), S_OK);
    // One level up leaves two segments, the volume and "a". The changed host location alone is not
    // enough; UpdateComponentData is what makes the bar read it again.
    EXPECT_EQ(trelliqReadSegments(inner().support()).size(), 2u);
    EXPECT_EQ(m_bar->DestroyControl(), S_OK);
    EXPECT_EQ(window->GetWindow(&handle), E_FAIL);
    // The check uses the copy in again, because the failed GetWindow call may have written to
    // handle. The handle table must no longer know the destroyed window.
    EXPECT_EQ(CHandleTable::instance().window(again), nullptr);
}

// The inner bar keeps the whole number, while the support object takes only its file system mode
// from it. Of the values used here, 8 and 9 (8 + 1) turn that mode on and 1 turns it off.
TEST_F(TrelliqObjectTest, FlagsGoToTheSupportAndWholeToTheInnerBar)
{
    EXPECT_EQ(m_bar->Initialize(m_siteHolder), S_OK);
    EXPECT_EQ(m_bar->put_flags(9), S_OK);
    EXPECT_TRUE(m_shell->supportObject()->isFileSystemMode());
    ULONG flags = 0;
    EXPECT_EQ(m_bar->get_flags(&flags), S_OK);
    EXPECT_EQ(flags, 9u);
    EXPECT_EQ(inner().container().flags(), 9u);
    EXPECT_EQ(m_bar->get_flags(nullptr), E_POINTER);
    // A put replaces the old flags and does not add to them: going from 9 to 1 drops the 8, so
    // file system mode ends.
    EXPECT_EQ(m_bar->put_flags(1), S_OK);
    EXPECT_FALSE(m_shell->supportObject()->isFileSystemMode());
    // flag 1: the drives menu never opens
    CContextMenuTracker& tracker = inner().container().menuTracker();
    int shown = 0;
    // The runner takes the place of the real popup, so the test doesn't wait for a user and can
    // count how often the menu would have opened.
    tracker.setRunner([&shown](HMENU, const QPoint&) {
        ++shown;
        return UINT(0);
    });
    // A suppressed menu still answers S_OK, so only the counter tells the two cases apart. No
    // control has been created in this test, and ActivateObject has to cope with that.
    EXPECT_EQ(m_bar->ActivateObject(UIT_DRIVESBUTTON), S_OK);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_bar->put_flags(0), S_OK);
    EXPECT_EQ(m_bar->ActivateObject(UIT_DRIVESBUTTON), S_OK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m_bar->ActivateObject(UIT_ADDRESSEDIT), S_OK);
    // A named type that can't be activated and a number outside the named ones get the same
    // refusal.
    EXPECT_EQ(m_bar->ActivateObject(UIT_CHEVRON), E_INVALIDARG);
    EXPECT_EQ(m_bar->ActivateObject(tagEUIObjectType(99)), E_INVALIDARG);
}

TEST_F(TrelliqObjectTest, InitializeBySiteKindKeepsTheBarWorking)
{
    EXPECT_EQ(m_bar->Initialize(m_siteHolder), S_OK);
    CTrelliqSupport* first = m_shell->supportObject();
    ASSERT_NE(first, nullptr);
    // The cast turns the object pointer into its interface pointer, so that both sides have the
    // same type and address.
    EXPECT_EQ(inner().support(), static_cast<ITrelliqSupport*>(first));
    // a site with neither interface: refused, the support stays
    CComObject<CNothingSite>* nothing = nullptr;
    ASSERT_EQ(CComObject<CNothingSite>::CreateInstance(&nothing), S_OK);
    CComPtr<IPersist> nothingHolder(static_cast<IPersist*>(nothing));
    EXPECT_EQ(m_bar->Initialize(nothingHolder), E_NOTIMPL);
    EXPECT_EQ(m_bar->Initialize(nullptr), E_NOTIMPL);
    // A refused site must leave both the shell object and the inner bar on the earlier support
    // object, not just one of them.
    EXPECT_EQ(m_shell->supportObject(), first);
    EXPECT_EQ(inner().support(), static_cast<ITrelliqSupport*>(first));
    // a second host: a new support object in place of the first
    CComPtr<INavigateSupport> otherHolder;
    CComObject<CFakeNavigateHost>* other = trelliqMakeHost(otherHolder);
    other->setLocationPath(m_namespace.data());
    EXPECT_EQ(m_bar->Initialize(otherHolder), S_OK);
    EXPECT_NE(m_shell->supportObject(), first);
    EXPECT_EQ(m_bar->UpdateComponentData(), S_OK);
    // The new host stands at the volume's root, which is a single segment. This shows that the bar
    // now reads the second host and not the first.
    EXPECT_EQ(trelliqReadSegments(inner().support()).size(), 1u);
    // a site that is a support object itself goes to the inner bar unchanged
    CTrelliqSupportFixture own;
    EXPECT_EQ(m_bar->Initialize(own.supportHolder), S_OK);
    EXPECT_EQ(inner().support(), own.supportHolder.p);
    // the inner bar alone refuses a site without support
    CComPtr<ITrelliq> plain;
    ASSERT_EQ(KvCreateComObject<CTrelliqObject>(IID_ITrelliq, reinterpret_cast<void**>(&plain)), S_OK);
    // Only the shell object wraps a plain host in a support object. The inner bar needs
    // ITrelliqSupport from the site itself, and it reports E_POINTER where the shell object
    // reports E_NOTIMPL.
    EXPECT_EQ(plain->Initialize(m_siteHolder), E_POINTER);
    EXPECT_EQ(plain->Initialize(own.supportHolder), S_OK);
}

TEST_F(TrelliqObjectTest, BackgroundColourProperty)
{
    CComQIPtr<IPropertyCollection> properties(m_bar.p);
    ASSERT_TRUE(properties);
    CComBSTR upper(u"BKCOLOR");
    VARIANT value;
    // The fill makes the string pointer in the variant a wild one. If GetProperty cleared its
    // output before writing, it would free that pointer; it has to treat the variant as
    // uninitialised.
    std::memset(&value, 0x5A, sizeof(value));
    value.vt = VT_BSTR; // garbage the bar must not clear as a string
    EXPECT_EQ(properties->GetProperty(upper, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    CComVariant red(int(makeColorRef(255, 0, 0)));
    CComBSTR name(u"bkColor");
    EXPECT_EQ(properties->SetProperty(name, red), S_OK);
    CComVariant read;
    EXPECT_EQ(properties->GetProperty(name, &read), S_OK);
    EXPECT_EQ(read.lVal, LONG(makeColorRef(255, 0, 0)));
    // Text that isn't a number can't become a colour and is a bad argument. An unknown property
    // name, below, is answered with E_NOTIMPL instead.
    EXPECT_EQ(properties->SetProperty(name, CComVariant(u"red")), E_INVALIDARG);
    CComBSTR other(u"caption");
    EXPECT_EQ(properties->GetProperty(other, &read), E_NOTIMPL);
    EXPECT_EQ(properties->SetProperty(other, red), E_NOTIMPL);
    EXPECT_EQ(properties->GetProperty(nullptr, &read), E_INVALIDARG);
    EXPECT_EQ(properties->GetProperty(name, nullptr), E_INVALIDARG);
    EXPECT_EQ(properties->SetProperty(nullptr, red), E_INVALIDARG);
}

TEST_F(TrelliqObjectTest, DispatchTableServesTheBar)
{
    CComQIPtr<IDispatch> dispatch(m_bar.p);
    ASSERT_TRUE(dispatch);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"flags")};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // The ID is pinned as a number, so renumbering the dispatch table fails here even if lookup by
    // name still works.
    EXPECT_EQ(id, 0x60020005);
    CComVariant value(9);
    // Automation passes the new value of a property put as a named argument with this special ID.
    // The structure below therefore counts one argument, one of them named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
    ULONG flags = 0;
    m_bar->get_flags(&flags);
    EXPECT_EQ(flags, 9u);
    // The late-bound call must have the same effect as put_flags. No site was given, so the shell
    // object has to know its mode without Initialize.
    EXPECT_TRUE(m_shell->isFileSystemMode());
}
