// The control's stock properties, its property exchange through a host's
// property bag (order, round trip, missing and damaged values) and its one
// property page.
#include "ArborelTestSupport.h"

#include <CArborelPropPage.h>

#include <QFrame>

#include <dlfcn.h>

#include <map>
#include <vector>

namespace {

// A host's property bag: values by name, and the names in the order written.
class CRecordingBag : public CComObjectRoot, public IPropertyBag {
public:
    // QueryInterface answers for IPropertyBag (and IUnknown) only, so Save and Load have to work
    // with nothing but Read and Write.
    BEGIN_COM_MAP(CRecordingBag)
    COM_INTERFACE_ENTRY(IPropertyBag)
    END_COM_MAP()

    std::map<std::u16string, CComVariant> m_values;
    // The map sorts by name and keeps one value for each, so the order of writing, and a name
    // written twice, can be seen only here.
    std::vector<std::u16string> m_written;

    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override
    {
        // The lookup is by exact name. A name that was never stored fails without touching the
        // caller's variant, which is how a partly filled bag presents a missing property to Load.
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return E_INVALIDARG;
        return VariantCopy(value, &it->second);
    }
    HRESULT Write(LPCOLESTR name, VARIANT* value) override
    {
        m_written.emplace_back(name);
        m_values[name] = *value;
        return S_OK;
    }
};

// CreateInstance hands back an object with no reference counted yet; holder takes the first one
// and keeps the bag alive. The raw pointer is there to reach the recorder's own members and is
// valid only as long as holder is.
struct CBag {
    CBag()
    {
        CComObject<CRecordingBag>::CreateInstance(&object);
        holder = static_cast<IPropertyBag*>(object);
    }
    CRecordingBag* operator->() const { return object; }
    CComObject<CRecordingBag>* object = nullptr;
    CComPtr<IPropertyBag> holder;
};

CComVariant shortValue(SHORT value)
{
    CComVariant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

// A property put passes its new value as a named argument, DISPID_PROPERTYPUT, so there is one
// argument and one name for it. The HRESULT goes back to the caller, which lets a test check a
// refused value.
HRESULT putByDispId(IDispatch* object, DISPID id, CComVariant value)
{
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// The HRESULT of the get is dropped, so callers can judge it only by the type and value of the
// returned variant.
CComVariant getByDispId(IDispatch* object, DISPID id)
{
    DISPPARAMS none{};
    CComVariant result;
    object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    return result;
}

} // namespace

TEST(ArborelPersistTest, SaveWritesTheVersionTheStockPropertiesThenThePersistedOnesInOrder)
{
    kvEnsureShellTestApplication();
    CHostedArborel hosted;
    ASSERT_EQ(hosted.ctrl().InitNew(), S_OK);
    CBag bag;
    // The two flags ask Save to clear the modified state and to write all properties, not just
    // changed ones; the order check and the last check of this test rest on them.
    ASSERT_EQ(hosted.ctrl().Save(bag.holder, TRUE, TRUE), S_OK);
    const std::vector<std::u16string> order = {
        u"_Version", u"Appearance", u"BorderStyle", u"Enabled", u"HasLines", u"HasLinesAtRoot", u"HasButtons",
        u"HasTrackSelect", u"HasSingleExpand", u"AllowDelete", u"AllowRenaming", u"AllowDND", u"AllowContextMenu",
        u"AllowDefaultKeyHandling", u"ShowNonFSObjects", u"ShowFiles", u"ShowRoot", u"ShowHiddenType", u"RootObject",
        u"SendBrowsePidlEvent", u"SendBrowseFolderEvent", u"ExpandForce"};
    // Comparing whole vectors makes a missing, extra, repeated or moved name fail. A property
    // added to the control's persisted ones therefore needs its place in this list too.
    EXPECT_EQ(bag->m_written, order);
    // the defaults
    EXPECT_EQ(bag->m_values[u"_Version"].vt, VT_I4);
    EXPECT_EQ(bag->m_values[u"_Version"].lVal, 0x10000);
    EXPECT_EQ(bag->m_values[u"Appearance"].vt, VT_I2);
    EXPECT_EQ(bag->m_values[u"Appearance"].iVal, 0);
    EXPECT_EQ(bag->m_values[u"BorderStyle"].iVal, 0);
    const struct {
        const char16_t* name;
        bool value;
    } defaults[] = {{u"Enabled", true},           {u"HasLines", false},           {u"HasButtons", true},
                    {u"AllowRenaming", true},     {u"AllowContextMenu", true},    {u"AllowDND", false},
                    {u"ShowNonFSObjects", false}, {u"SendBrowsePidlEvent", true}, {u"SendBrowseFolderEvent", false}};
    for (const auto& d : defaults) {
        // The name is narrowed character by character, which works because the property names are
        // plain ASCII.
        SCOPED_TRACE(std::string(d.name, d.name + std::char_traits<char16_t>::length(d.name)));
        EXPECT_EQ(bag->m_values[d.name].vt, VT_BOOL);
        // VARIANT_TRUE is -1, not 1, so the value is first turned into a bool by comparing it with
        // VARIANT_FALSE.
        EXPECT_EQ(bag->m_values[d.name].boolVal != VARIANT_FALSE, d.value);
    }
    EXPECT_EQ(bag->m_values[u"ShowHiddenType"].vt, VT_I4);
    EXPECT_FALSE(hosted.ctrl().isModified()); // cleared by the save
}

TEST(ArborelPersistTest, LoadRestoresWhatWasSavedAndTheWindowShowsIt)
{
    kvEnsureShellTestApplication();
    // The bag is declared outside the block, so it outlives the first control: that one is gone
    // before the second loads, and the values can have travelled only through the bag.
    CBag bag;
    {
        CHostedArborel first;
        // The truth values and the two stock numbers are set to the opposite of their defaults
        // (HasLines false to true, Enabled true to false, BorderStyle 0 to 1), so a Load that did
        // nothing would be noticed.
        first.ctrl().put_HasLines(VARIANT_TRUE);
        first.ctrl().put_AllowDND(VARIANT_TRUE);
        first.ctrl().put_AllowRenaming(VARIANT_FALSE);
        first.ctrl().put_SendBrowseFolderEvent(VARIANT_TRUE);
        first.ctrl().put_ShowHiddenType(eHideHiddenObjects);
        first.ctrl().put_BorderStyle(1);
        first.ctrl().put_Appearance(1);
        first.ctrl().put_Enabled(VARIANT_FALSE);
        EXPECT_TRUE(first.ctrl().isModified());
        ASSERT_EQ(first.ctrl().Save(bag.holder, FALSE, TRUE), S_OK);
        EXPECT_TRUE(first.ctrl().isModified()); // not asked to clear it
    }
    CHostedArborel second;
    ASSERT_EQ(second.ctrl().Load(bag.holder, nullptr), S_OK);
    // One variable serves all the getters. The expected values alternate TRUE, FALSE, TRUE from a
    // start of FALSE, so a getter that wrote nothing would leave the wrong value behind and fail
    // its check.
    VARIANT_BOOL flag = VARIANT_FALSE;
    second.ctrl().get_HasLines(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    second.ctrl().get_AllowRenaming(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
    second.ctrl().get_SendBrowseFolderEvent(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    LONG hidden = 0;
    second.ctrl().get_ShowHiddenType(&hidden);
    EXPECT_EQ(hidden, eHideHiddenObjects);
    EXPECT_FALSE(second.ctrl().isModified());
    // the window takes the loaded values at once
    EXPECT_TRUE(second.tree().isDragDropOn());
    EXPECT_FALSE(second.ctrl().container()->isEnabled());
    // BorderStyle 1 and Appearance 1 together show as a sunken frame; after InitNew below both are
    // 0 again and the frame is gone.
    EXPECT_NE(second.tree().frameShape(), QFrame::NoFrame);
    EXPECT_EQ(second.tree().frameShadow(), QFrame::Sunken);

    // a fresh state: the defaults again
    ASSERT_EQ(second.ctrl().InitNew(), S_OK);
    // InitNew has to reset a control that already holds loaded values and a live window, not just
    // a new one: flag is still TRUE here from the last getter, so the FALSE must come from the
    // reset.
    second.ctrl().get_HasLines(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
    second.ctrl().get_Enabled(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_TRUE(second.ctrl().container()->isEnabled());
    EXPECT_EQ(second.tree().frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(second.tree().isDragDropOn());
}

TEST(ArborelPersistTest, MissingDamagedAndOutOfRangeValuesTakeTheirDefaults)
{
    kvEnsureShellTestApplication();
    CBag bag;
    bag->m_values[u"HasButtons"] = CComVariant(u"not a truth value"); // does not convert: default TRUE
    bag->m_values[u"HasLines"] = CComVariant(u"-1");                  // converts: TRUE
    // 7 is an integer of the right type but out of range. Load puts the default 0 in its place and
    // still returns S_OK, while a put through the dispatch interface reports a bad value as an
    // error.
    bag->m_values[u"Appearance"] = shortValue(7);
    bag->m_values[u"BorderStyle"] = CComVariant(long(1)); // another integer type converts
    bag->m_values[u"Enabled"] = CComVariant(u"maybe");
    CHostedArborel hosted;
    hosted.ctrl().put_AllowDND(VARIANT_TRUE); // not in the bag: back to its default
    // A bad value doesn't stop the loading: each property is judged by itself, so HasLines and
    // BorderStyle are taken although their neighbours fall back to defaults.
    ASSERT_EQ(hosted.ctrl().Load(bag.holder, nullptr), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    hosted.ctrl().get_HasButtons(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    hosted.ctrl().get_HasLines(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    hosted.ctrl().get_AllowDND(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
    hosted.ctrl().get_Enabled(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // The start value -1 is neither of the expected results, so a getter that leaves it untouched
    // is caught.
    SHORT value = -1;
    hosted.ctrl().get_Appearance(&value);
    EXPECT_EQ(value, 0);
    hosted.ctrl().get_BorderStyle(&value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(hosted.ctrl().Load(nullptr, nullptr), E_POINTER);
}

TEST(ArborelPersistTest, StockPropertiesThroughTheDispatchInterface)
{
    kvEnsureShellTestApplication();
    CHostedArborel hosted;
    IDispatch* object = static_cast<_DArborel*>(&hosted.ctrl());
    const struct {
        DISPID id;
        CComVariant value;
        HRESULT expected;
    } cases[] = {{-520, shortValue(1), S_OK},         {-520, shortValue(2), HRESULT(0x800A017C)},
                 {-504, shortValue(1), S_OK},         {-504, shortValue(-1), HRESULT(0x800A017C)},
                 {-514, CComVariant(false), S_OK}};
    // The cases run in order on one control, so each refused value follows an accepted 1 for the
    // same property: -520 takes 1, then refuses 2 and must still read 1 afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The exact HRESULT is compared, so a refusal with some other failure code fails the test
        // as well.
        EXPECT_EQ(putByDispId(object, c.id, c.value), c.expected);
    }
    // the refused values changed nothing
    EXPECT_EQ(getByDispId(object, -520).iVal, 1);
    EXPECT_EQ(getByDispId(object, -504).iVal, 1);
    EXPECT_EQ(getByDispId(object, -514).boolVal, VARIANT_FALSE);
    EXPECT_FALSE(hosted.ctrl().container()->isEnabled());
    EXPECT_EQ(hosted.tree().frameShadow(), QFrame::Sunken);
    EXPECT_EQ(putByDispId(object, -514, CComVariant(true)), S_OK);
    EXPECT_TRUE(hosted.ctrl().container()->isEnabled());
    // by name too, as scripts reach them
    DISPID id = 0;
    // The name is in lower case on purpose: the lookup must ignore case, as script callers expect.
    // The const_cast is needed because GetIDsOfNames takes pointers to non-const names.
    LPOLESTR name = const_cast<LPOLESTR>(u"borderstyle");
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, -504);
}

TEST(ArborelPersistTest, TheControlListsItsOnePropertyPageWhichTheModuleServes)
{
    CComObject<CArborelCtrl>* control = nullptr;
    ASSERT_EQ(CComObject<CArborelCtrl>::CreateInstance(&control), S_OK);
    // The new object has no reference yet; owner takes the first, and the interface queries below
    // run against an object that is kept alive.
    CComPtr<IUnknown> owner(static_cast<_DArborel*>(control));
    CComQIPtr<ISpecifyPropertyPages> pages(owner);
    ASSERT_TRUE(pages);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_ArborelPropPage));
    // The array returned by GetPages belongs to the caller and comes from the COM task allocator,
    // so it is freed with the matching function.
    CoTaskMemFree(list.pElems);
    CComQIPtr<IPersistPropertyBag> persist(owner);
    ASSERT_TRUE(persist);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Arborel));

    EXPECT_STREQ(CArborelPropPage::_getClassInfo().progId, "Omnivell.ArborelPropPage.1");
    EXPECT_STREQ(CArborelPropPage::_getClassInfo().description, "Arborel Property Page");
    // the module's class factory makes the page
    void* module = ::dlopen(KV_ARBOREL_MODULE, RTLD_NOW | RTLD_LOCAL);
    // The module is left loaded: factory and page release their objects at the end of the scope,
    // and the code of those objects lies in the module.
    ASSERT_NE(module, nullptr) << ::dlerror();
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    // dlsym finds the entry by its plain name, so the module must export it with C linkage. The
    // cast has to match its real signature, since nothing checks it.
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(::dlsym(module, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    CComPtr<IClassFactory> factory;
    // The class id is the one GetPages listed above, so this closes the path a host takes from the
    // control to its page: listed id, class factory, page object.
    ASSERT_EQ(getClassObject(CLSID_ArborelPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    CComPtr<IUnknown> page;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&page)), S_OK);
    // The page was created as a bare IUnknown; that it answers for IArborelPropPage shows the
    // factory made the right class.
    CComQIPtr<IArborelPropPage> general(page);
    ASSERT_TRUE(general);
    CComBSTR caption;
    EXPECT_EQ(general->GetCaption(&caption), S_OK);
    EXPECT_TRUE(caption == u"General");
}
