// The configuration wrapper as dialog scripts use it: registered with kvregsvr,
// made by ProgID, every setting read and changed by member name through
// IDispatch::Invoke, and the changes carried to "cfg.xml".
#include <framework/configwrap/IKVConfigWrapper.h>
#include <framework/testing/KvFrameworkTestEnv.h>

#include <CConfiguration.h>
#include <CFilterManager.h>
#include <CKVDiskCache.h>
#include <Sync.h>

#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <thread>

// Each test registers the module, creates a wrapper by ProgID and drops it again at the end. The
// helpers imitate a script: they resolve a member name, reverse the arguments and go through
// Invoke, while finer checks call the interface's methods directly. What a save wrote is checked
// with a separate CConfiguration or a second wrapper, so a value that lived only in the first
// object's memory would be noticed. The last tests cover which files may be replaced or deleted,
// and the waiting for the lock shared between processes.
class KVConfigWrapper : public KvFrameworkTest {
protected:
    // The order matters: the base prepares the environment, registration writes the keys, and only
    // then can the ProgID be resolved. The ASSERT forms stop at the first failure, so no test body
    // runs with a null wrapper.
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", module()}), 0);
        ASSERT_EQ(m_wrapper.CoCreateInstance(u"KVConfigWrapLib.KVConfigWrapper"), S_OK);
        ASSERT_TRUE(m_wrapper);
    }
    // The wrapper is released while the base's environment still exists.
    void TearDown() override
    {
        m_wrapper = nullptr;
        KvFrameworkTest::TearDown();
    }
    static std::string module() { return binFolder() + "/KVConfigWrapLib.so"; }

    // A script's call: member by name, arguments left to right.
    HRESULT call(const char16_t* name, std::initializer_list<CComVariant> args, CComVariant* result = nullptr)
    {
        // GetIDsOfNames takes pointers to non-const text, hence the cast.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        // An unknown name ends the call here with the lookup's own error, before anything is
        // invoked.
        const HRESULT hr = m_wrapper->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr))
            return hr;
        // The elements of an initializer_list are const, so they are copied before they can be
        // reordered.
        std::vector<CComVariant> reversed(args.begin(), args.end());
        // DISPPARAMS holds the last argument first: setSummaryColor(3, colour) travels as colour,
        // 3.
        std::reverse(reversed.begin(), reversed.end());
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        // Receives a result the caller did not ask for, and its destructor frees whatever it
        // holds.
        CComVariant ignored;
        return m_wrapper->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result ? result : &ignored, nullptr,
                                 nullptr);
    }
    CComVariant get(const char16_t* name, std::initializer_list<CComVariant> args = {})
    {
        CComVariant result;
        // ASSERT_EQ cannot be used in a function that returns a value. After a failure the result
        // usually stays empty, and text() or number() then turns it into a marker that matches no
        // expected value.
        EXPECT_EQ(call(name, args, &result), S_OK) << KvBstrToUtf8(CComBSTR(name));
        return result;
    }
    static std::string text(const CComVariant& v) { return v.vt == VT_BSTR ? KvBstrToUtf8(v.bstrVal) : "<not text>"; }
    // A boolean keeps its COM value, so true becomes -1 and not 1; that is why the tests compare
    // enabled settings with -1. Types other than VT_I4 and VT_BOOL give -12345.
    static LONG number(const CComVariant& v) { return v.vt == VT_I4 ? v.lVal : v.vt == VT_BOOL ? LONG(v.boolVal) : LONG(-12345); }

    CComPtr<IKVConfigWrapper> m_wrapper;
};

// Checks the keys that registration writes, then that unregistering removes the module's own keys
// and nothing above them.
TEST_F(KVConfigWrapper, RegistrationByProgIdAndRemoval)
{
    const std::string clsid = KvGuidToString(CLSID_KVConfigWrapper);
    EXPECT_TRUE(classesKeyExists("KVConfigWrapLib.KVConfigWrapper.1\\CLSID"));
    EXPECT_TRUE(classesKeyExists("CLSID\\" + clsid + "\\Programmable"));
    EXPECT_TRUE(classesKeyExists("AppID\\" + KvGuidToString(APPID_KVConfigWrapLib)));
    // No object of the module is held while it is being unregistered.
    m_wrapper = nullptr;
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", module()}), 0);
    EXPECT_FALSE(classesKeyExists("KVConfigWrapLib.KVConfigWrapper"));
    EXPECT_FALSE(classesKeyExists("KVConfigWrapLib.KVConfigWrapper.1"));
    EXPECT_FALSE(classesKeyExists("CLSID\\" + clsid));
    EXPECT_TRUE(classesKeyExists("CLSID")); // the parent keys stay
    // With the ProgID gone, creation by name has to fail.
    CComPtr<IDispatch> gone;
    EXPECT_NE(gone.CoCreateInstance(u"KVConfigWrapLib.KVConfigWrapper"), S_OK);
}

// Changes the settings by name and reads most of them back at once, then saves and follows the
// values into a separate configuration and a second wrapper.
TEST_F(KVConfigWrapper, EverySettingByNameReachesTheFile)
{
    const std::string file = m_scratch / "cfg.xml";
    // scalar settings: set, read back
    EXPECT_EQ(call(u"enableCache", {CComVariant(false)}), S_OK);
    EXPECT_EQ(number(get(u"isCacheEnabled")), 0);
    EXPECT_EQ(call(u"setCacheOptions", {CComVariant(2)}), S_OK);
    EXPECT_EQ(number(get(u"getCacheOptions")), 2);
    EXPECT_EQ(call(u"setCacheDays", {CComVariant(45)}), S_OK);
    EXPECT_EQ(number(get(u"getCacheDays")), 45);
    EXPECT_EQ(call(u"setCachePath", {CComVariant(u"/data/my.rbf")}), S_OK);
    EXPECT_EQ(text(get(u"getCachePath")), "/data/my.rbf");
    EXPECT_EQ(call(u"setAnalysisAllDrivesAutostart", {CComVariant(true)}), S_OK);
    EXPECT_EQ(number(get(u"getAnalysisAllDrivesAutostart")), -1);
    EXPECT_EQ(call(u"setAxLayoutConfiguration", {CComVariant(u"<layout/>")}), S_OK);
    EXPECT_EQ(text(get(u"getAxLayoutConfiguration")), "<layout/>");
    EXPECT_EQ(call(u"setAppWindowPlacement",
                   {CComVariant(10), CComVariant(20), CComVariant(800), CComVariant(600), CComVariant(false)}),
              S_OK);
    EXPECT_EQ(call(u"enableLimitedCacheInExe", {CComVariant(true)}), S_OK);
    EXPECT_EQ(number(get(u"isLimitedCacheInExe")), -1);
    EXPECT_EQ(call(u"setCacheLimit", {CComVariant(1024)}), S_OK);
    EXPECT_EQ(number(get(u"getCacheLimit")), 1024);
    EXPECT_EQ(call(u"setCacheDirectory", {CComVariant(u"/data/cache")}), S_OK);
    EXPECT_EQ(text(get(u"getCacheDirectory")), "/data/cache/");
    // summary colours: the defaults as packed, then a new one (opaque, so alpha's byte is 0)
    EXPECT_EQ(number(get(u"getSummaryColor", {CComVariant(0)})), LONG(70 | 137 << 8 | 102 << 16));
    // 0x00123456 unpacks to red 0x56, green 0x34 and blue 0x12; the top byte 0 means alpha 255.
    EXPECT_EQ(call(u"setSummaryColor", {CComVariant(3), CComVariant(LONG(0x00123456))}), S_OK);
    EXPECT_EQ(number(get(u"getSummaryColor", {CComVariant(3)})), LONG(0x00123456));
    // filters
    EXPECT_EQ(call(u"addCustomFilter", {CComVariant(u"Mine")}), S_OK);
    EXPECT_EQ(call(u"addExtensionToFilter", {CComVariant(u"Mine"), CComVariant(u"MKV")}), S_OK);
    // The same extension in another case is not a second entry, so with "iso" added next the count
    // is 2.
    EXPECT_EQ(call(u"addExtensionToFilter", {CComVariant(u"Mine"), CComVariant(u"mkv")}), S_OK);
    EXPECT_EQ(call(u"addExtensionToFilter", {CComVariant(u"Mine"), CComVariant(u"iso")}), S_OK);
    EXPECT_EQ(number(get(u"getCustomFiltersCount")), 1);
    EXPECT_EQ(text(get(u"getCustomFilterName", {CComVariant(0)})), "Mine");
    EXPECT_EQ(number(get(u"getNumExtensionsInFilter", {CComVariant(u"Mine")})), 2);
    // "mkv" was added before "iso" yet stands at index 1, so an index does not follow the order of
    // adding.
    EXPECT_EQ(text(get(u"getExtensionFromFilter", {CComVariant(u"Mine"), CComVariant(1)})), "mkv");
    EXPECT_EQ(call(u"setCurrentCustomFilterName", {CComVariant(u"Mine")}), S_OK);
    EXPECT_EQ(text(get(u"getCurrentCustomFilterName")), "Mine");
    // Choosing a built-in kind after the custom filter shows that the flag and the custom filter's
    // name are kept separately.
    EXPECT_EQ(call(u"setFilterFlag", {CComVariant(LONG(KVConfigWrapLib::FF_VIDEO))}), S_OK);
    EXPECT_EQ(number(get(u"getFilterFlag")), LONG(KVConfigWrapLib::FF_VIDEO));
    EXPECT_EQ(text(get(u"getCurrentCustomFilterName")), "Mine"); // the name stays

    ASSERT_EQ(call(u"saveConfigurationToFile", {CComVariant(file.c_str())}), S_OK);
    // Only the owner may read and write the saved file.
    EXPECT_EQ(ScratchFolder::modeOf(file), mode_t(0600));

    // the file carries every change: another configuration reads it back
    CConfiguration reread;
    ASSERT_TRUE(reread.loadConfigurationFromFile(CString(file)));
    EXPECT_FALSE(reread.isCacheEnabled());
    // The wrapper's 2 has to arrive as the core's own CC_CLEAR_OLDEST, since the two enumerations
    // are declared apart.
    EXPECT_EQ(reread.getClearCacheOpt(), CConfiguration::CC_CLEAR_OLDEST);
    EXPECT_EQ(reread.getCacheDaysToClear(), 45u);
    EXPECT_EQ(reread.getCacheFilename(true), CString("/data/my.rbf"));
    EXPECT_TRUE(reread.getAutostartAnalysis());
    EXPECT_EQ(reread.getActualAxLayoutConfiguration(), CString("<layout/>"));
    CRect rect;
    // Starts as the opposite of the saved value, so a false below can only have been written by
    // the call.
    bool isMaximized = true;
    reread.getAppWindowSize(rect, isMaximized);
    // The core keeps edges instead of a size: 10 + 800 gives the right edge 810, and 20 + 600 the
    // bottom edge 620.
    EXPECT_EQ(rect, CRect(10, 20, 810, 620));
    EXPECT_FALSE(isMaximized);
    EXPECT_TRUE(reread.isLimitedCacheInExe());
    EXPECT_EQ(reread.getCacheLimit(), 1024u);
    EXPECT_EQ(reread.getCacheDirectory(), CString("/data/cache/"));
    EXPECT_EQ(reread.getSummaryColor(CConfiguration::SUM_COLOR_3), 0x00123456u);
    ASSERT_NE(reread.getFiltersManager().getCustomFilters().getFilter(CString("Mine")), nullptr);
    EXPECT_EQ(reread.getFiltersManager().getCustomFilters().getFilter(CString("Mine"))->size(), 2u);
    EXPECT_EQ(reread.getFiltersManager().getCurrentFilter().getName(), CString("Mine"));

    // and a fresh wrapper loads it by file and as text
    CComPtr<IDispatch> second;
    ASSERT_EQ(second.CoCreateInstance(u"KVConfigWrapLib.KVConfigWrapper"), S_OK);
    // Asks for the wrapper's own interface, so the calls on this object skip name lookup and
    // Invoke.
    CComPtr<IKVConfigWrapper> other(CComQIPtr<IKVConfigWrapper>(second.p));
    ASSERT_EQ(other->loadConfigurationFromFile(CComBSTR(file)), S_OK);
    LONG days = 0;
    ASSERT_EQ(other->getCacheDays(&days), S_OK);
    EXPECT_EQ(days, 45);
    // -1 differs from every expected value, so an output left unwritten shows up.
    LONG x = -1, y = -1, width = -1, height = -1;
    VARIANT_BOOL maximized = VARIANT_TRUE;
    EXPECT_EQ(other->getAppWindowPlacement(&x, &y, &width, &height, &maximized), S_OK);
    EXPECT_EQ((std::vector<LONG>{x, y, width, height, maximized}), (std::vector<LONG>{10, 20, 800, 600, 0}));
    LONG onlyWidth = -1;
    EXPECT_EQ(other->getAppWindowPlacement(nullptr, nullptr, &onlyWidth, nullptr, nullptr), S_OK);
    EXPECT_EQ(onlyWidth, 800);
    CComBSTR xml;
    ASSERT_EQ(m_wrapper->saveConfiguration(&xml), S_OK);
    // The file load already gave 45. Moving the value to 1 first makes the 45 below proof that the
    // text was loaded.
    ASSERT_EQ(other->setCacheDays(1), S_OK);
    ASSERT_EQ(other->loadConfiguration(xml), S_OK);
    ASSERT_EQ(other->getCacheDays(&days), S_OK);
    EXPECT_EQ(days, 45);
}

// The table runs on a fresh wrapper without custom filters, so index 0 and the name "None" are
// both unknown to it.
TEST_F(KVConfigWrapper, RefusalsAndEdgeCases)
{
    struct Case {
        const char16_t* member;
        std::vector<CComVariant> args;
        HRESULT want;
    };
    const Case cases[] = {
        {u"setCacheDays", {CComVariant(-1)}, E_INVALIDARG},
        {u"setCacheLimit", {CComVariant(-5)}, E_INVALIDARG},
        {u"getCustomFilterName", {CComVariant(0)}, E_INVALIDARG},
        {u"addExtensionToFilter", {CComVariant(u"None"), CComVariant(u"x")}, E_INVALIDARG},
        {u"getNumExtensionsInFilter", {CComVariant(u"None")}, E_INVALIDARG},
        {u"getExtensionFromFilter", {CComVariant(u"None"), CComVariant(0)}, E_INVALIDARG},
        {u"setCurrentCustomFilterName", {CComVariant(u"None")}, E_INVALIDARG},
        {u"removeCustomFilter", {CComVariant(u"None")}, S_OK},
        {u"getSummaryColor", {CComVariant(4)}, E_INVALIDARG},
        {u"getSummaryColor", {CComVariant(-1)}, E_INVALIDARG},
        {u"setSummaryColor", {CComVariant(4), CComVariant(0)}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KvBstrToUtf8(CComBSTR(c.member)));
        // call() takes an initializer_list, which cannot be built from a vector at run time, so
        // the reversal is done here with reverse iterators.
        std::vector<CComVariant> reversed(c.args.rbegin(), c.args.rend());
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.member)};
        DISPID id = 0;
        // Asserted separately, so a misspelt member is not mistaken for a refusal by the method
        // itself.
        ASSERT_EQ(m_wrapper->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        CComVariant result;
        EXPECT_EQ(m_wrapper->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), c.want);
    }
    LONG days = 0;
    ASSERT_EQ(m_wrapper->getCacheDays(&days), S_OK);
    EXPECT_EQ(days, 30); // the refused value changed nothing

    EXPECT_EQ(m_wrapper->setCacheOptions(KVConfigWrapLib::ECacheClearOpt(7)), S_OK);
    // Preset to another value than the expected one, so reading CC_CLEAR_OFF shows that the getter
    // wrote it.
    KVConfigWrapLib::ECacheClearOpt option = KVConfigWrapLib::CC_CLEAR_OLDEST;
    ASSERT_EQ(m_wrapper->getCacheOptions(&option), S_OK);
    EXPECT_EQ(option, KVConfigWrapLib::CC_CLEAR_OFF);
    // Getters with a single answer refuse a null pointer, unlike getAppWindowPlacement, which
    // skips it.
    EXPECT_EQ(m_wrapper->getCacheOptions(nullptr), E_POINTER);
    EXPECT_EQ(m_wrapper->isCacheEnabled(nullptr), E_POINTER);
    EXPECT_EQ(m_wrapper->getCachePath(VARIANT_TRUE, nullptr), E_POINTER);
    EXPECT_EQ(m_wrapper->getSummaryColor(0, nullptr), E_POINTER);

    // without argument getCachePath answers the main program's cache file
    CComBSTR inExe, outside;
    ASSERT_EQ(m_wrapper->getCachePath(VARIANT_TRUE, &inExe), S_OK);
    ASSERT_EQ(m_wrapper->getCachePath(VARIANT_FALSE, &outside), S_OK);
    // The script call without an argument must match the VARIANT_TRUE answer. The next check shows
    // that the two paths differ, so this match means something.
    EXPECT_EQ(text(get(u"getCachePath")), inExe.utf8());
    EXPECT_NE(inExe.utf8(), outside.utf8());

    // an existing custom filter is left as it is; a negative extension index is out of range
    ASSERT_EQ(m_wrapper->addCustomFilter(CComBSTR(u"Mine")), S_OK);
    ASSERT_EQ(m_wrapper->addExtensionToFilter(CComBSTR(u"Mine"), CComBSTR(u"txt")), S_OK);
    // Were the filter created anew, its "txt" would be lost and the count below would be 0 instead
    // of 1.
    ASSERT_EQ(m_wrapper->addCustomFilter(CComBSTR(u"Mine")), S_OK);
    LONG count = -1;
    ASSERT_EQ(m_wrapper->getNumExtensionsInFilter(CComBSTR(u"Mine"), &count), S_OK);
    EXPECT_EQ(count, 1);
    CComBSTR extension;
    EXPECT_EQ(m_wrapper->getExtensionFromFilter(CComBSTR(u"Mine"), -1, &extension), E_INVALIDARG);
    ASSERT_EQ(m_wrapper->removeCustomFilter(CComBSTR(u"Mine")), S_OK);
    ASSERT_EQ(m_wrapper->getCustomFiltersCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// Saving may replace an existing configuration but not another kind of file, and it must leave
// neither a broken link nor a leftover behind.
TEST_F(KVConfigWrapper, FilesAreReplacedAtomicallyAndOnlyWhenTheyAreConfigurations)
{
    // Exists before the save and holds plain text, so it cannot pass for a configuration.
    const std::string notOurs = m_scratch / "notes.txt";
    ScratchFolder::writeFile(notOurs, "my notes");
    // refused, and said so: a caller must not take the settings as stored
    EXPECT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(notOurs)), E_FAIL);
    EXPECT_EQ(ScratchFolder::readFile(notOurs), "my notes");
    // The missing folder is not created on the way.
    EXPECT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(m_scratch / "no-such-folder/cfg.xml")), E_FAIL);

    // a link to the configuration file stays a link; its target is replaced
    const std::string target = m_scratch / "real-cfg.xml";
    const std::string link = m_scratch / "cfg.xml";
    ASSERT_EQ(m_wrapper->setCacheDays(12), S_OK);
    // The target must already hold a configuration, or saving through the link would not test a
    // replacement.
    ASSERT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(target)), S_OK);
    std::filesystem::create_symlink(target, link);
    // 12 is already in the target, so finding 13 there later proves that the second save went
    // through the link.
    ASSERT_EQ(m_wrapper->setCacheDays(13), S_OK);
    ASSERT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(link)), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    CConfiguration reread;
    ASSERT_TRUE(reread.loadConfigurationFromFile(CString(target)));
    EXPECT_EQ(reread.getCacheDaysToClear(), 13u);
    // no temporary file is left beside it
    int files = 0;
    // is_regular_file follows links, so the link itself would count as a third file without the
    // is_symlink test.
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.path()))
        files += entry.is_regular_file() && !entry.is_symlink() ? 1 : 0; // notes.txt and real-cfg.xml
    EXPECT_EQ(files, 2);

    // loading a missing file changes nothing
    ASSERT_EQ(m_wrapper->loadConfigurationFromFile(CComBSTR(m_scratch / "missing.xml")), S_OK);
    LONG days = 0;
    ASSERT_EQ(m_wrapper->getCacheDays(&days), S_OK);
    // 13 is the value set last in memory; a load that reset the settings to defaults would give
    // 30.
    EXPECT_EQ(days, 13);
}

// The wrapper accepts any path. The protection lies in the later step that clears or stores the
// cache, which looks at the file before touching it.
TEST_F(KVConfigWrapper, CachePathsSetHereObeyTheCacheFileRule)
{
    // a script points the cache at a file of the user's and asks to clear it on exit
    const std::string precious = m_scratch / "thesis.txt";
    ScratchFolder::writeFile(precious, "years of work");
    const std::string file = m_scratch / "cfg.xml";
    ASSERT_EQ(m_wrapper->setCachePath(CComBSTR(precious)), S_OK);
    ASSERT_EQ(m_wrapper->setCacheOptions(KVConfigWrapLib::CC_CLEAR_ON_EXIT), S_OK);
    ASSERT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(file)), S_OK);

    CConfiguration configuration;
    ASSERT_TRUE(configuration.loadConfigurationFromFile(CString(file)));
    // Confirms that the path survived the save and load; otherwise the checks below would pass
    // without the file ever being at risk.
    ASSERT_EQ(configuration.getCacheFilename(true), CString(precious));
    configuration.serializeDiskCache(true, false, true); // clearing deletes cache files only
    EXPECT_EQ(ScratchFolder::readFile(precious), "years of work");
    // With clearing switched off, the same call takes its storing path instead of its deleting
    // one.
    configuration.setClearCacheOpt(CConfiguration::CC_CLEAR_OFF);
    configuration.serializeDiskCache(true, false, true); // storing replaces cache files only
    EXPECT_EQ(ScratchFolder::readFile(precious), "years of work");
}

// Loading and saving by file wait for the cross-process configuration lock, so a
// script never reads a half-written "cfg.xml" nor interleaves its write with the
// main program's. The lock is held here by the test's thread while another
// thread calls the wrapper; that call must not finish before the lock is free.
TEST_F(KVConfigWrapper, FileTransfersWaitForTheConfigurationLock)
{
    const std::string file = m_scratch / "cfg.xml";
    // The name must equal the one the wrapper locks. With a different name the transfers would not
    // wait, and both checks below would fail.
    CNamedMutex configurationLock("Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex");
    ASSERT_TRUE(configurationLock.isValid());

    // runs transfer on another thread while the lock is held; true when it waited
    auto waitsForTheLock = [&](const std::function<void()>& transfer) {
        // Taken before the worker starts, so the transfer cannot slip through first.
        EXPECT_TRUE(configurationLock.Lock());
        // Fulfilled only after the transfer returns, so a ready future means that the whole call
        // is over.
        std::promise<void> finished;
        std::future<void> finishedLater = finished.get_future();
        // The worker uses this function's locals by reference, so it has to be joined before they
        // go out of scope.
        std::thread worker([&] {
            transfer();
            finished.set_value();
        });
        // a wrapper that ignored the lock is done long before this passes; one
        // that waits is still waiting, however slow the machine
        const bool waited = finishedLater.wait_for(std::chrono::seconds(1)) == std::future_status::timeout;
        // Must come before the join: the worker is waiting for this lock, and joining first would
        // block both threads for good.
        configurationLock.Unlock();
        worker.join();
        return waited;
    };

    ASSERT_EQ(m_wrapper->setCacheDays(21), S_OK);
    // The worker calls the wrapper directly through the shared pointer, and this thread leaves the
    // object alone until the worker is joined.
    EXPECT_TRUE(waitsForTheLock([&] { EXPECT_EQ(m_wrapper->saveConfigurationToFile(CComBSTR(file)), S_OK); }));
    CConfiguration reread;
    ASSERT_TRUE(reread.loadConfigurationFromFile(CString(file))); // written once the lock was free
    EXPECT_EQ(reread.getCacheDaysToClear(), 21u);

    // The file holds 21 and memory now 5, so reading 21 at the end shows that the delayed load
    // really took effect.
    ASSERT_EQ(m_wrapper->setCacheDays(5), S_OK);
    EXPECT_TRUE(waitsForTheLock([&] { EXPECT_EQ(m_wrapper->loadConfigurationFromFile(CComBSTR(file)), S_OK); }));
    LONG days = 0;
    ASSERT_EQ(m_wrapper->getCacheDays(&days), S_OK);
    EXPECT_EQ(days, 21);
}
