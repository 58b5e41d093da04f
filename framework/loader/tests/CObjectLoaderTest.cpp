// The object loader through its real roads: registered with kvregsvr and made
// by ProgID, and a copy of the module in a scratch folder for the naming rules.
#include <framework/loader/IObjectLoader.h>
#include <framework/testing/KvFrameworkTestEnv.h>
#include <framework/vocabra/IVocabra.h>

#include <TextConv.h>

#include <climits>
#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the path cannot be resolved, for example because it does not exist.
std::string realPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// Clears out first, so an object left from an earlier call cannot pass for the result of this one,
// and a refused call can be checked for leaving it null.
HRESULT createObject(IObjectLoader* loader, const CComBSTR& module, const char16_t* object, CComPtr<IDispatch>& out)
{
    out = nullptr;
    return loader->CreateObject(module, CComBSTR(object), &out);
}

// Reads the object's "Folder" property late bound, through IDispatch, so the test needs no
// interface of the test module. Any failure gives an empty string, which cannot equal the real
// folder a test expects.
std::string folderOfObject(IDispatch* object)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Folder")};
    DISPID id = 0;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)))
        return {};
    CComVariant value;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The type is checked before bstrVal is read, since the variant's value is a union.
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) ||
        value.vt != VT_BSTR)
        return {};
    return KvBstrToUtf8(value.bstrVal);
}

} // namespace

// Covers the road through the registry; ObjectLoaderNames below takes its class factory straight
// from a copied module and needs no registration.
class ObjectLoaderRegistered : public KvFrameworkTest {};

TEST_F(ObjectLoaderRegistered, RegisterCreateByProgIdUnregister)
{
    const std::string clsid = KvGuidToString(CLSID_ObjectLoader);
    // Everything up to the unregistering step depends on the keys written here.
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
    EXPECT_TRUE(classesKeyExists("CLSID\\" + clsid + "\\InprocServer32"));
    EXPECT_TRUE(classesKeyExists("Korvane.ObjectLoader\\CurVer"));
    EXPECT_TRUE(classesKeyExists("AppID\\" + KvGuidToString(APPID_KVObjectLoader)));

    CComPtr<IObjectLoader> loader;
    ASSERT_EQ(loader.CoCreateInstance(u"Korvane.ObjectLoader"), S_OK);
    ASSERT_TRUE(loader);

    // the real program folder: Vocabra by module name, with and without ".dll", any case of the object name
    for (const char16_t* module : {u"Vocabra", u"Vocabra.dll", u"Vocabra.ocx"}) {
        SCOPED_TRACE(KvBstrToUtf8(CComBSTR(module)));
        CComPtr<IDispatch> object;
        // All three spellings resolve to Vocabra.so, because the loader swaps a missing, ".dll" or
        // ".ocx" extension for ".so".
        ASSERT_EQ(createObject(loader, CComBSTR(module), u"Omnivell.Vocabra", object), S_OK);
        CComQIPtr<IVocabra> table(object.p);
        ASSERT_TRUE(table);
        CComBSTR text;
        // The test loads no strings into the object, and the identifier itself is expected back.
        EXPECT_EQ(table->getString(CComBSTR(u"ID_X"), &text), S_OK);
        EXPECT_EQ(text.view(), u"ID_X");
    }
    CComPtr<IDispatch> object;
    // The loader passes the object name on unchanged, so ignoring its case is the work of the
    // module's export.
    EXPECT_EQ(createObject(loader, CComBSTR(u"Vocabra"), u"OMNIVELL.vocabra", object), S_OK);
    EXPECT_TRUE(object);
    // This code comes from the module, whose answer the loader returns as it is. A module that
    // cannot be found ends earlier, in the loader, with E_INVALIDARG.
    EXPECT_EQ(createObject(loader, CComBSTR(u"Vocabra"), u"Omnivell.Nothing", object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(object);
    EXPECT_EQ(createObject(loader, CComBSTR(u"NoSuchModule"), u"Omnivell.Vocabra", object), E_INVALIDARG);
    EXPECT_EQ(loader->CreateObject(CComBSTR(u"Vocabra"), nullptr, &object), E_INVALIDARG);
    // The out pointer is tested before the names, hence E_POINTER rather than E_INVALIDARG.
    EXPECT_EQ(loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), nullptr), E_POINTER);
    // a library that is no framework module: libKvPlatform has no factory export
    EXPECT_EQ(createObject(loader, CComBSTR(u"libKvPlatform"), u"Omnivell.Vocabra", object), E_FAIL);

    // late bound, as a script calls it
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"createobject")};
    DISPID id = 0;
    ASSERT_EQ(loader->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    // DISPPARAMS holds arguments last to first: args[1] is sModule and args[0] is sObject.
    CComVariant args[2] = {CComVariant(u"Omnivell.Vocabra"), CComVariant(u"Vocabra")}; // reversed
    DISPPARAMS params{args, nullptr, 2, 0};
    CComVariant result;
    ASSERT_EQ(loader->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);

    loader = nullptr;
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", KV_LOADER_MODULE}), 0);
    // Unregistering must remove the class and both ProgIDs, the versioned one included, after
    // which the ProgID lookup fails too.
    EXPECT_FALSE(classesKeyExists("CLSID\\" + clsid));
    EXPECT_FALSE(classesKeyExists("Korvane.ObjectLoader"));
    EXPECT_FALSE(classesKeyExists("Korvane.ObjectLoader.1"));
    CLSID byProgId{};
    EXPECT_NE(CLSIDFromProgID(u"Korvane.ObjectLoader", &byProgId), S_OK);
}

// A loader folder of its own: a copy of the loader module beside test modules,
// and an "outside" folder next to it that names must not reach.
class ObjectLoaderNames : public KvFrameworkTest {
protected:
    // Lays out real modules inside and outside the loader's folder, so that a refusal comes from
    // the naming rules and not from a missing file. The loader is copied because it searches the
    // folder its own file lies in.
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        m_folder = m_scratch / "loader";
        m_outside = m_scratch / "outside";
        fs::create_directories(m_folder + "/sub");
        fs::create_directories(m_outside);
        fs::copy_file(KV_LOADER_MODULE, m_folder + "/KVObjectLoader.so");
        fs::copy_file(KV_LOADER_TEST_MODULE, m_folder + "/Mod.so");
        fs::copy_file(KV_LOADER_TEST_MODULE, m_folder + "/sub/Deep.so");
        // A loadable module under a foreign extension, for the rule that such a name is first
        // tried as given.
        fs::copy_file(KV_LOADER_TEST_MODULE, m_folder + "/Data.bin");
        fs::copy_file(KV_LOADER_TEST_NO_EXPORT, m_folder + "/NoExport.so");
        fs::copy_file(KV_LOADER_TEST_MODULE, m_outside + "/Mod.so");
        // A relative link target counts from the folder holding the link, so this one leads to the
        // outside copy, while Alias.so stays inside.
        fs::create_symlink("../outside/Mod.so", m_folder + "/Escape.so");
        fs::create_symlink("Mod.so", m_folder + "/Alias.so");
        fs::create_directory_symlink("../outside", m_folder + "/linkdir");
        // The loader opens modules by their real path, so folders reported by objects can be
        // compared only with a resolved m_folder. Resolving has to wait until the folder exists.
        m_folder = realPathOf(m_folder);

        m_module = ::dlopen((m_folder + "/KVObjectLoader.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << ::dlerror();
        using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
        // Asking the copy's own DllGetClassObject ensures the loader under test is the one in
        // m_folder, whatever is registered.
        auto getClassObject = reinterpret_cast<GetClassObject>(::dlsym(m_module, "DllGetClassObject"));
        ASSERT_NE(getClassObject, nullptr);
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_ObjectLoader, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IObjectLoader, reinterpret_cast<void**>(&m_loader)), S_OK);
    }
    void TearDown() override
    {
        m_loader = nullptr; // the module stays loaded, as loaded servers do
        KvFrameworkTest::TearDown();
    }

    std::string m_folder, m_outside;
    void* m_module = nullptr;
    CComPtr<IObjectLoader> m_loader;
};

TEST_F(ObjectLoaderNames, FindsModulesInsideItsFolder)
{
    struct Case {
        const char16_t* module;
        // An empty string means the loader folder itself; nullptr means the name must be refused.
        const char* folder; // where the loaded file lies, below the loader folder
    };
    // "MOD.DLL" has its extension recognised in any case, but the stem stays "MOD" and MOD.so does
    // not exist. "Mod.bin" is not there as given and falls back to Mod.so, whereas "Data.bin" is
    // found directly. "./sub//Deep" loses its "." and empty parts and becomes sub/Deep.so.
    const Case cases[] = {
        {u"Mod", ""},           {u"Mod.dll", ""},        {u"MOD.DLL", nullptr}, // names are case-sensitive files
        {u"Mod.ocx", ""},       {u"Mod.bin", ""},        {u"Data.bin", ""},
        {u"sub\\Deep", "/sub"}, {u"sub/Deep.dll", "/sub"}, {u"./sub//Deep", "/sub"},
        {u"Alias", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KvBstrToUtf8(CComBSTR(c.module)));
        CComPtr<IDispatch> object;
        const HRESULT hr = createObject(m_loader, CComBSTR(c.module), u"kv.loadertestobject", object);
        if (!c.folder) {
            EXPECT_EQ(hr, E_INVALIDARG);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(object);
        // The folder shows which file really served the object; for "Alias" it is that of the
        // link's target.
        EXPECT_EQ(folderOfObject(object), m_folder + c.folder);
    }
    CComPtr<IDispatch> object;
    EXPECT_EQ(createObject(m_loader, CComBSTR(u"NoExport"), u"Kv.LoaderTestObject", object), E_FAIL);
    // Neither Missing.bin nor the fallback Missing.so exists.
    EXPECT_EQ(createObject(m_loader, CComBSTR(u"Missing.bin"), u"Kv.LoaderTestObject", object), E_INVALIDARG);
    EXPECT_EQ(createObject(m_loader, CComBSTR(u"Mod"), u"Other", object), CLASS_E_CLASSNOTAVAILABLE);
    // the library without the export stays loaded
    void* again = ::dlopen((m_folder + "/NoExport.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a library already in the process, so a non-null result
    // shows that the failed CreateObject did not unload it.
    EXPECT_NE(again, nullptr);
    // Gives back just the reference this probe took.
    if (again)
        ::dlclose(again);
}

TEST_F(ObjectLoaderNames, RefusesNamesThatLeaveItsFolder)
{
    // every name below reaches an existing module file when taken literally
    const std::u16string outsideAbsolute = utf8ToUtf16(m_outside + "/Mod");
    const std::u16string insideAbsolute = utf8ToUtf16(m_folder + "/Mod");
    // The explicit length keeps the NUL and the "x" after it; without it the text would end at
    // "Mod", which is a valid name.
    const std::u16string withNul(u"Mod\0x", 5);
    // "sub\..\Mod" would stay inside the folder, yet any ".." component is refused without working
    // out where it leads. An absolute path is refused even when it points inside. "Escape" and
    // "linkdir/Mod" pass the rules on names and fail only when the real path is compared with the
    // loader's folder.
    const std::u16string refused[] = {
        u"../outside/Mod", u"..\\outside\\Mod", u"sub/../../outside/Mod", u"sub\\..\\Mod", u"..",
        outsideAbsolute,  insideAbsolute,      u"\\Mod",                  withNul,       u"",
        u"Escape",        u"linkdir/Mod",      u"/",
    };
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(utf16ToUtf8(name));
        CComPtr<IDispatch> object;
        // Going through a string view carries the length along, so the embedded NUL reaches the
        // loader.
        EXPECT_EQ(createObject(m_loader, CComBSTR(std::u16string_view(name)), u"Kv.LoaderTestObject", object),
                  E_INVALIDARG);
        EXPECT_FALSE(object);
    }
    CComPtr<IDispatch> object;
    // A null BSTR counts as an empty string and is refused like the empty name.
    EXPECT_EQ(m_loader->CreateObject(nullptr, CComBSTR(u"Kv.LoaderTestObject"), &object), E_INVALIDARG);
}
