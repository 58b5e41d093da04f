// The library's frame: registration of its classes, the factory export behind
// the object loader, and a script reaching an object made through it.
#include "HelpersTestSupport.h"

#include <framework/helpers/CNobraClipboard.h>
#include <framework/helpers/HelpersClassTable.h>

#include <algorithm>

// Checks the module from the outside, first through the registry, then through COM creation and
// finally through the object loader, called from C++ and from script. The class table drives the
// registration and serving tests, so a class added to it is covered by the first without a change
// here, while one with a loader name must also join the list of served names. HelpersTest
// registers the modules before each test, and each ProgID must then lead back to the class id in
// its table entry.
TEST_F(HelpersTest, EveryClassIsRegisteredWithItsProgIds)
{
    for (const KvHelpersClass& entry : kvHelpersClasses()) {
        const KvComClassInfo& info = entry.com.info();
        SCOPED_TRACE(info.progId);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(CComBSTR(info.versionIndependentProgId), &clsid), S_OK);
        EXPECT_EQ(clsid, *info.clsid);
        EXPECT_TRUE(classesKeyExists(std::string(info.progId)));
        EXPECT_TRUE(classesKeyExists("CLSID\\" + KvGuidToString(*info.clsid) + "\\InprocServer32"));
    }
    EXPECT_TRUE(classesKeyExists("AppID\\{429C8F37-CCA8-4253-A8BA-3F3BD02C6AE0}"));
}

TEST_F(HelpersTest, ClipboardClassAnswersOnlyIDispatchAndAnEmptyConnectionPoint)
{
    CComPtr<IDispatch> clipboard;
    ASSERT_EQ(clipboard.CoCreateInstance(u"Omnivell.Clipboard"), S_OK);
    ASSERT_TRUE(clipboard);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"CopyToClipboard")};
    DISPID id = 0;
    // Creation succeeds, yet a method name is not resolved: late-bound callers get an object with
    // no callable name of this kind.
    EXPECT_EQ(clipboard->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    CComQIPtr<IConnectionPointContainer> container(clipboard.p);
    ASSERT_TRUE(container);
    CComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID__INobraClipboardEvents, &point), S_OK);
    EXPECT_TRUE(point);
}

TEST_F(HelpersTest, FactoryRefusesNamesItDoesNotServe)
{
    struct Case {
        const char16_t* name;
        HRESULT want;
    };
    // COM-only classes are registered but not served through the loader
    for (const Case& c : {Case{u"Omnivell.Clipboard", CLASS_E_CLASSNOTAVAILABLE}, Case{u"Omnivell.File", CLASS_E_CLASSNOTAVAILABLE},
                          Case{u"Omnivell.Nothing", CLASS_E_CLASSNOTAVAILABLE}, Case{u"", CLASS_E_CLASSNOTAVAILABLE}}) {
        SCOPED_TRACE(KvBstrToUtf8(CComBSTR(c.name)));
        // Starting from S_OK means a loader call that never ran or reported success cannot pass
        // for a refusal.
        HRESULT hr = S_OK;
        EXPECT_FALSE(createThroughLoader(c.name, &hr));
        EXPECT_EQ(hr, c.want);
    }
    const CComBSTR module(u"Helpers");
    CComPtr<IDispatch> none;
    // A null object name is an invalid argument, unlike the empty name above, which counts as a
    // class that is not available.
    EXPECT_EQ(loader()->CreateObject(module, nullptr, &none), E_INVALIDARG);
}

TEST_F(HelpersTest, ScriptSeesTheFactoryRefusalAsAnError)
{
    addScriptItem(u"loader", loader());
    ASSERT_EQ(runScript(u"function make(name) {\n"
                        u"    try { loader.CreateObject('Helpers', name); return 'made'; }\n"
                        u"    catch (e) { return 'refused ' + e.number; }\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // Script sees the HRESULT as a signed 32-bit number, so 0x80040111 arrives as -2147221231;
    // without the cast the expected text would be the unsigned value.
    EXPECT_EQ(scriptText(u"make", {CComVariant(u"Omnivell.Clipboard")}),
              "refused " + std::to_string(std::int32_t(CLASS_E_CLASSNOTAVAILABLE)));
    // The script caught the exception itself, so nothing may be left in the engine's error list.
    EXPECT_EQ(scriptErrors(), "");
}

TEST_F(HelpersTest, FactoryServesItsFourServicesIgnoringCase)
{
    std::vector<std::string> served;
    for (const KvHelpersClass& entry : kvHelpersClasses()) {
        // An entry without a loader name is reachable through COM only and has no place in the
        // served list.
        if (!entry.loaderName)
            continue;
        std::u16string lower(entry.loaderName);
        // Lowering A to Z is enough for these names: Omnivell.I18N is requested as omnivell.i18n,
        // and the digits stay.
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        served.push_back(KvBstrToUtf8(CComBSTR(entry.loaderName)));
        SCOPED_TRACE(served.back());
        HRESULT hr = E_FAIL;
        const CComPtr<IDispatch> object = createThroughLoader(lower.c_str(), &hr);
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(object);
    }
    // Sorting both sides' order away lets the class table be rearranged without breaking the test.
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, (std::vector<std::string>{"Omnivell.FileSystem", "Omnivell.I18N", "Omnivell.OmnivellAbout",
                                                "Omnivell.ShellService"}));
}

TEST_F(HelpersTest, ScriptMakesTheFileSystemThroughTheLoader)
{
    const std::string file = m_scratch / "from-script.txt";
    addScriptItem(u"loader", loader());
    ASSERT_EQ(runScript(u"function roundTrip(path) {\n"
                        u"    var fs = loader.CreateObject('Helpers', 'Omnivell.FileSystem');\n"
                        u"    fs.WriteFileEnc(path, 1201, 'b\\u00e4r');\n"
                        u"    return fs.ReadFile(path) + '|' + fs.IsDirectory(path) + '|' + fs.GetFileSize(path);\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // Code page 1201 is big-endian UTF-16: three characters take 6 bytes, and the size of 8 leaves
    // 2 for the byte order mark. ReadFile is given no code page and must still return the same
    // text, compared here as UTF-8.
    EXPECT_EQ(scriptText(u"roundTrip", {CComVariant(file.c_str())}), "b\xC3\xA4r|false|8");
    EXPECT_EQ(scriptErrors(), "");
}
