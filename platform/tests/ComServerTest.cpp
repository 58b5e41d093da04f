/*
 * Takes an in-process COM server through its whole life: kvregsvr registers it in a child process,
 * the test reads the resulting registry keys, creates objects by CLSID and by ProgID, and then
 * unregisters it. The ComServer fixture gives each test its own registry and home folders, passed
 * on through environment variables, so the child and the test see the same registrations. Further
 * tests cover broken registrations, class objects registered within the process, and the
 * per-thread initialisation that object creation depends on.
 */
#include "ComTestServer/ComTestServer.h"
#include "ScratchFolder.h"

#include <Registry.h>
#include <com/Com.h>

#include <climits>
#include <dlfcn.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed to posix_spawn so that the child inherits the folders the fixture has put in the
// environment.
extern char** environ;

namespace {

// Runs kvregsvr with an argument vector (no shell) and answers its exit status.
int runRegsvr(std::vector<std::string> args)
{
    // By convention argv[0] is the program itself; the caller's arguments follow it.
    args.insert(args.begin(), KV_REGSVR);
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno, hence the test against 0.
    if (::posix_spawn(&pid, KV_REGSVR, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal has no exit status; -1 cannot be confused with a real one, which
    // lies in 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a text value below HKEY_CLASSES_ROOT; a null valueName means the key's default value. A
// missing key or value gives nullopt, which differs from a value that is present but empty.
std::optional<std::string> readClassesValue(const std::string& subKey, const char* valueName = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != 0)
        return std::nullopt;
    char data[PATH_MAX] = {};
    DWORD size = sizeof data, type = 0;
    const LONG result = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    // Closed before the result is looked at, so the failing path releases the key too.
    RegCloseKey(key);
    if (result != 0)
        return std::nullopt;
    return std::string(data);
}

bool keyExists(const std::string& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != 0)
        return false;
    RegCloseKey(key);
    return true;
}

void writeClassesValue(const std::string& subKey, const char* valueName, const std::string& value)
{
    HKEY key = nullptr;
    // A fatal assertion leaves just this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
    // The size of a REG_SZ value includes its terminating null, hence the + 1.
    EXPECT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1)), 0);
    RegCloseKey(key);
}

// A temporary registry and home for one test; COM initialised on the test's thread.
class ComServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the folders have to exist before the variables point to them, and the
        // variables have to be set before COM starts.
        ASSERT_FALSE(m_scratch.path().empty());
        for (const char* name : {"Registry", "home", "data", "config", "runtime", "tmp"})
            std::filesystem::create_directory(m_scratch / name);
        m_env.emplace_back(std::make_unique<ScopedEnv>("KORVANE_REGISTRY_DIR", m_scratch / "Registry"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("HOME", m_scratch / "home"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", m_scratch / "data"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_scratch / "config"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", m_scratch / "runtime"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("TMPDIR", m_scratch / "tmp"));
        // S_OK and not S_FALSE: the thread must not still be initialised from an earlier test.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    // Runs while the members are still alive, so COM is shut down before the environment and the
    // folders go. It also runs after a failed SetUp, where an unmatched CoUninitialize does
    // nothing.
    void TearDown() override { CoUninitialize(); }

    // The registry is expected to hold the absolute path with links resolved, so the tests compare
    // with the same form. An empty result means the path could not be resolved.
    static std::string serverPath()
    {
        char resolved[PATH_MAX];
        return ::realpath(KV_COM_TEST_SERVER, resolved) ? resolved : "";
    }

    // Declared before m_env and therefore destroyed after it: the variables are given up before
    // the folders they name.
    ScratchFolder m_scratch;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

TEST_F(ComServer, RegisterCreateUnregister)
{
    // The braced upper-case text doubles as the name of the class's registry key.
    const std::string clsid = KvGuidToString(CLSID_KvComTestObject);
    ASSERT_EQ(runRegsvr({"-s", KV_COM_TEST_SERVER}), 0);

    EXPECT_EQ(readClassesValue("CLSID\\" + clsid), "KvComTestObject Class");
    EXPECT_EQ(readClassesValue("CLSID\\" + clsid + "\\InprocServer32"), serverPath());
    EXPECT_EQ(readClassesValue("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(readClassesValue("CLSID\\" + clsid + "\\ProgID"), "KvTest.ComTestObject.1");
    EXPECT_EQ(readClassesValue("CLSID\\" + clsid + "\\VersionIndependentProgID"), "KvTest.ComTestObject");
    EXPECT_TRUE(keyExists("CLSID\\" + clsid + "\\Programmable"));
    EXPECT_EQ(readClassesValue("CLSID\\" + clsid, "AppID"), KvGuidToString(APPID_KvComTestServer));
    EXPECT_EQ(readClassesValue("KvTest.ComTestObject.1\\CLSID"), clsid);
    EXPECT_EQ(readClassesValue("KvTest.ComTestObject\\CLSID"), clsid);
    EXPECT_EQ(readClassesValue("KvTest.ComTestObject\\CurVer"), "KvTest.ComTestObject.1");
    EXPECT_EQ(readClassesValue("AppID\\" + KvGuidToString(APPID_KvComTestServer)), "KvComTestServer");
    EXPECT_EQ(readClassesValue("AppID\\KvComTestServer.so", "AppID"), KvGuidToString(APPID_KvComTestServer));
    // registrations go to the machine hive while it is writable (here: the test's registry folder)
    EXPECT_TRUE(std::filesystem::exists(m_scratch / "Registry/HKEY_LOCAL_MACHINE.xml"));

    CLSID byProgId{};
    ASSERT_EQ(CLSIDFromProgID(u"KvTest.ComTestObject", &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_KvComTestObject);
    ASSERT_EQ(CLSIDFromProgID(u"kvtest.comtestobject.1", &byProgId), S_OK); // names are case-insensitive
    EXPECT_EQ(byProgId, CLSID_KvComTestObject);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_KvComTestObject, &progId), S_OK);
    // The versioned name comes back, although the lookup above also accepts the
    // version-independent one.
    EXPECT_EQ(std::u16string_view(progId), u"KvTest.ComTestObject.1");
    CoTaskMemFree(progId);

    CComPtr<IKvComTestObject> object;
    ASSERT_EQ(CoCreateInstance(CLSID_KvComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IKvComTestObject,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    LONG sum = 0;
    EXPECT_EQ(object->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);

    // late bound, by ProgID and member name, as scripts reach it
    CComPtr<IDispatch> late;
    ASSERT_EQ(late.CoCreateInstance(u"KvTest.ComTestObject"), S_OK);
    // The dispatch table spells this member "Name"; the lower-case spelling shows that the lookup
    // ignores case.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"name")};
    DISPID id = 0;
    ASSERT_EQ(late->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    CComVariant value;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Getter and setter share dispatch id 2; the DISPATCH_PROPERTYGET flag is what selects
    // get_Name.
    ASSERT_EQ(late->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(KvBstrView(value.bstrVal), u"test");

    // the server counts its live objects
    void* module = ::dlopen(KV_COM_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // object and late are both still held, so the server must refuse to be unloaded.
    EXPECT_EQ(canUnload(), S_FALSE);

    // aggregation is not offered
    CComPtr<IUnknown> inner;
    // late serves as the outer object. IID_IUnknown is the one interface COM allows to be asked
    // for when aggregating, so the refusal is not about the interface.
    EXPECT_EQ(CoCreateInstance(CLSID_KvComTestObject, late, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);

    object.Release();
    late.Release();
    value.Clear();
    // Holds once both pointers are released; it also shows that the refused aggregation left no
    // object counted.
    EXPECT_EQ(canUnload(), S_OK);
    ::dlclose(module); // only the reference NOLOAD took: the server stays loaded

    ASSERT_EQ(runRegsvr({"-u", "-s", KV_COM_TEST_SERVER}), 0);
    EXPECT_FALSE(keyExists("CLSID\\" + clsid));
    EXPECT_FALSE(keyExists("KvTest.ComTestObject"));
    EXPECT_FALSE(keyExists("KvTest.ComTestObject.1"));
    EXPECT_FALSE(keyExists("AppID\\" + KvGuidToString(APPID_KvComTestServer)));
    EXPECT_FALSE(keyExists("AppID\\KvComTestServer.so"));
    EXPECT_TRUE(keyExists("CLSID")); // the parents stay
    EXPECT_TRUE(keyExists("AppID"));
    EXPECT_EQ(CLSIDFromProgID(u"KvTest.ComTestObject", &byProgId), CO_E_CLASSSTRING);
    CComPtr<IKvComTestObject> gone;
    // The library is still loaded in this process, yet creation fails: it goes by the
    // registration, not by what is in memory.
    EXPECT_EQ(CoCreateInstance(CLSID_KvComTestObject, nullptr, CLSCTX_ALL, IID_IKvComTestObject,
                               reinterpret_cast<void**>(&gone)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, BadRegistrations)
{
    // One broken registration and the error that CoCreateInstance has to report for it.
    struct BadCase {
        const char* what;
        const char* clsid;
        std::string server; // empty: no InprocServer32 value at all
        HRESULT hr;
    };
    // Each case has a CLSID of its own, so an entry written for one cannot affect the next. The
    // results tell apart a class that is not registered, a path that cannot be loaded, a library
    // without the entry point, and a server that does not know the class. The "not a library" path
    // is a folder that SetUp created.
    const BadCase cases[] = {
        {"not registered", "{11111111-2222-3333-4444-555555555501}", "", REGDB_E_CLASSNOTREG},
        {"relative path", "{11111111-2222-3333-4444-555555555502}", "KvComTestServer.so", CO_E_DLLNOTFOUND},
        {"missing file", "{11111111-2222-3333-4444-555555555503}", m_scratch / "nothing.so", CO_E_DLLNOTFOUND},
        {"not a library", "{11111111-2222-3333-4444-555555555504}", m_scratch / "home", CO_E_DLLNOTFOUND},
        {"no entry point", "{11111111-2222-3333-4444-555555555505}", std::string(KV_TEST_BIN_DIR) + "/libKvPlatform.so",
         CO_E_ERRORINDLL},
        // a registered server that does not serve the class
        {"foreign class", "{11111111-2222-3333-4444-555555555506}", serverPath(), CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.server.empty())
            writeClassesValue(std::string("CLSID\\") + c.clsid + "\\InprocServer32", nullptr, c.server);
        const CLSID clsid = *KvGuidFromString(std::string_view(c.clsid));
        CComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)), c.hr);
        // A failure must not hand out an object along with the error code.
        EXPECT_EQ(object.p, nullptr);
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Program", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);

    EXPECT_NE(runRegsvr({"-s", m_scratch / "nothing.so"}), 0);
    EXPECT_EQ(runRegsvr({"-s", std::string(KV_TEST_BIN_DIR) + "/libKvPlatform.so"}), 4); // no DllRegisterServer
    EXPECT_EQ(runRegsvr({}), 2);
}

TEST_F(ComServer, LocalClassObjects)
{
    const CLSID clsid = KvGuid("{11111111-2222-3333-4444-555555555599}");
    CComPtr<IClassFactory> factory;
    // The creator function makes a memory stream and asks it for the requested interface.
    // QueryInterface takes the caller's reference, so the stream lives on when the local pointer
    // releases its own.
    ASSERT_EQ(KvCreateClassFactory(
                  [](IUnknown*, REFIID riid, void** object) -> HRESULT {
                      CComPtr<IStream> stream;
                      const HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
                      return FAILED(hr) ? hr : stream->QueryInterface(riid, object);
                  },
                  IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    CComPtr<IStream> stream;
    // This CLSID is never written to the registry, so the stream can come only from the class
    // object registered above.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IStream, reinterpret_cast<void**>(&stream)), S_OK);
    EXPECT_NE(stream.p, nullptr);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // Emptied before its address is passed again, or the old stream's reference could be
    // overwritten and lost.
    stream.Release();
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IStream, reinterpret_cast<void**>(&stream)), REGDB_E_CLASSNOTREG);
}

TEST(ComInitialize, PerThreadFlag)
{
    // Initialisation belongs to a thread, so a new thread starts clean and leaves the test
    // runner's own thread alone. No registry folder is needed: both calls are expected to fail on
    // the missing initialisation, before the class matters.
    std::thread([] {
        CComPtr<IUnknown> object;
        EXPECT_FALSE(KvCoIsInitialized());
        EXPECT_EQ(CoCreateInstance(CLSID_KvComTestObject, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CO_E_NOTINITIALIZED);
        CComPtr<IClassFactory> factory;
        EXPECT_EQ(CoGetClassObject(CLSID_KvComTestObject, CLSCTX_ALL, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // S_FALSE is a success and counts: two calls now need two CoUninitialize.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // The refused change of mode does not count, as the checks below show: after two
        // CoUninitialize the thread is no longer initialised.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        // Starts as true, so the false checked below must have been written by the inner thread.
        bool otherThreadInitialized = true;
        std::thread([&] { otherThreadInitialized = KvCoIsInitialized(); }).join();
        EXPECT_FALSE(otherThreadInitialized);
        CoUninitialize();
        EXPECT_TRUE(KvCoIsInitialized()); // two successful calls, one left
        CoUninitialize();
        EXPECT_FALSE(KvCoIsInitialized());
        CoUninitialize(); // an extra call does nothing
        // Success with the other mode shows that the count returned to zero, not below it, and
        // that the earlier mode is no longer held.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

} // namespace
