// Publication in the shared-object registry: first publisher wins, withdrawal
// on destruction, the size limit, two libraries of one process, and processes.
#include <CSharedObjectPtr.h>
#include <CShrCfg.h>
#include <ITranslateInterface.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The image is made of numbers of this width, and the expected sizes below count in it: 2 fields
// for the header, 2 for each process record, and 2 plus the name's bytes for each entry.
constexpr std::size_t kF = sizeof(ShrField);

// The registry image as it is now; nullopt when the registry block is gone.
std::optional<std::size_t> registryImageSize()
{
    // This probe opens without creating. Otherwise asking for the size would bring to life the
    // very block whose absence the tests check.
    CFileMapping mapping(kShrMappingName, 0);
    if (!mapping.open(false, 0))
        return std::nullopt;
    CShrCfg image;
    // The size comes from the decoded records, so it tells how much of the block is in use and not
    // how large the block is.
    image.readImage(mapping.map(), mapping.getMappedSize());
    return image.getImageSize();
}

// The trailing slash is kept, so a file name can be appended directly: /a/b/tests gives /a/b/. If
// readlink fails, rfind gives npos, npos + 1 wraps to 0 and the result is empty.
std::string testBinaryFolder()
{
    char path[PATH_MAX] = {};
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? std::size_t(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1);
}

// Drops one dlopen reference, which lets a test unload a module at a chosen point by resetting its
// handle.
struct DlClose {
    void operator()(void* handle) const noexcept { if (handle) ::dlclose(handle); }
};
using DlHandle = std::unique_ptr<void, DlClose>;

} // namespace

TEST(CSharedObjectPtr, FirstPublisherWinsAndWithdrawsOnlyItsOwn)
{
    const CString name = "KvTest_FirstWins";
    int first = 1, second = 2;
    auto a = std::make_unique<CSharedObjectPtr>(&first, name);
    EXPECT_EQ(FindSharedObject(name), &first);
    // The name is taken, so b publishes nothing. It has to remember that, or its destruction below
    // would withdraw the entry of a.
    auto b = std::make_unique<CSharedObjectPtr>(&second, name);
    EXPECT_EQ(FindSharedObject(name), &first);
    b.reset();
    EXPECT_EQ(FindSharedObject(name), &first); // the unpublished one withdrew nothing
    a.reset();
    EXPECT_EQ(FindSharedObject(name), nullptr);
    EXPECT_FALSE(registryImageSize()) << "no publisher left, so no registry block";
}

TEST(CSharedObjectPtr, EmptyNameOrNullObjectIsNotPublished)
{
    int object = 0;
    CSharedObjectPtr emptyName(&object, "");
    EXPECT_EQ(FindSharedObject(""), nullptr);
    {
        // A null object must not claim the name. If it did, real would come second, lose to it,
        // and the lookup would not give &object.
        CSharedObjectPtr nullObject(nullptr, "KvTest_Null");
        EXPECT_FALSE(registryImageSize());
        CSharedObjectPtr real(&object, "KvTest_Null");
        EXPECT_EQ(FindSharedObject("KvTest_Null"), &object);
    }
    EXPECT_EQ(FindSharedObject("KvTest_Null"), nullptr);
}

TEST(CSharedObjectPtr, LastWithdrawalRemovesTheProcessRecord)
{
    int x = 0, y = 0;
    auto px = std::make_unique<CSharedObjectPtr>(&x, "KvTest_X");
    {
        CSharedObjectPtr py(&y, "KvTest_Y");
        // Header, one process record and two entries with 8-byte names. With 8-byte fields that is
        // 16 + 16 + 2 * 24 = 80 bytes, and 56 once py is gone.
        EXPECT_EQ(registryImageSize(), 2 * kF + 2 * kF + (2 * kF + 8) * 2);
        EXPECT_EQ(FindSharedObject("KvTest_Y"), &y);
    }
    EXPECT_EQ(registryImageSize(), 2 * kF + 2 * kF + (2 * kF + 8));
    EXPECT_EQ(FindSharedObject("KvTest_X"), &x);

    // While a lookup holds the block open, the withdrawal of the last entry
    // leaves an image without process records.
    CFileMapping holder(kShrMappingName, 0);
    ASSERT_TRUE(holder.open(false, 0));
    px.reset();
    EXPECT_EQ(registryImageSize(), 2 * kF);
}

TEST(CSharedObjectPtr, ImageMayFillTheBlockExactlyButNotMore)
{
    // One process record plus entries of 1,000-byte names, then one entry that
    // makes the image exactly the block's size.
    const std::size_t entry = 2 * kF + 1000;
    // used follows the image size as entries are added, starting from the header and this
    // process's record. The sum holds only if nothing else is published in this process.
    std::size_t used = 2 * kF + 2 * kF;
    std::vector<std::unique_ptr<CSharedObjectPtr>> published;
    std::vector<int> objects(1000);
    std::size_t i = 0;
    // Stops while one more 1,000-byte name would still fit. With 8-byte fields an entry takes
    // 1,016 bytes, so 1,016 to 2,031 bytes remain and the last name gets 1,000 to 2,015 of them.
    for (; used + entry + (2 * kF + 1000) <= kShrRegistryBytes; ++i, used += entry) {
        std::string name = std::to_string(i);
        // The number in front keeps the padded names distinct. A repeated name would not be
        // published, and used would run ahead of the image.
        name.resize(1000, 'n');
        published.push_back(std::make_unique<CSharedObjectPtr>(&objects[i], name));
    }
    const std::size_t lastLength = kShrRegistryBytes - used - 2 * kF;
    std::string last(lastLength, 'L');
    published.push_back(std::make_unique<CSharedObjectPtr>(&objects[i], last));
    EXPECT_EQ(registryImageSize(), kShrRegistryBytes);
    EXPECT_EQ(FindSharedObject(last), &objects[i]);

    {
        // Even a one-letter name needs 2 fields and a byte more than the full block has. The
        // publication is refused as a whole and the existing image stays as it was.
        CSharedObjectPtr tooMany(&objects[i + 1], "M");
        EXPECT_EQ(FindSharedObject("M"), nullptr);
        EXPECT_EQ(registryImageSize(), kShrRegistryBytes);
    }
    published.pop_back();
    // Removing the long last entry made room, so the name refused before is now accepted from a
    // new publisher.
    CSharedObjectPtr fits(&objects[i + 1], "M");
    EXPECT_EQ(FindSharedObject("M"), &objects[i + 1]);
    published.clear();
}

TEST(CSharedObjectPtr, PublishedByOneModuleFoundByAnotherUntilUnloaded)
{
    const std::string folder = testBinaryFolder();
    // RTLD_LOCAL keeps the module's symbols out of the resolution of libraries loaded later, so
    // the two modules can meet only through the registry.
    DlHandle lookupModule(::dlopen((folder + "KvShrLookupTestModule.so").c_str(), RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(lookupModule) << ::dlerror();
    using Lookup = void* (*)(const char*);
    auto lookup = reinterpret_cast<Lookup>(::dlsym(lookupModule.get(), "kvShrTestLookup"));
    ASSERT_TRUE(lookup);
    const char* const name = "KvTest_SharedObject_Module";
    EXPECT_EQ(lookup(name), nullptr);

    DlHandle publisher(::dlopen((folder + "KvShrPublisherTestModule.so").c_str(), RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(publisher) << ::dlerror();
    using Object = void* (*)();
    auto object = reinterpret_cast<Object>(::dlsym(publisher.get(), "kvShrTestPublishedObject"));
    ASSERT_TRUE(object);
    EXPECT_EQ(lookup(name), object());
    EXPECT_EQ(FindSharedObject(name), object());

    // From here on object points into unloaded code and must not be called. lookup stays valid
    // because its module is still held.
    publisher.reset(); // unloading runs the module's static destructors
    EXPECT_EQ(lookup(name), nullptr);
}

TEST(CSharedObjectPtr, OtherProcessesNeverSeeOrPlantEntries)
{
    int mine = 0;
    CSharedObjectPtr published(&mine, "KvTest_ParentOnly");
    ASSERT_EQ(FindSharedObject("KvTest_ParentOnly"), &mine);

    // The pipes make the processes take turns: the child publishes and signals, the parent looks
    // and then releases the child. Without them the child's entry could be missing simply because
    // it came too late or had already gone.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child reports through bits of its exit status, since a failed expectation would be
    // recorded only in its own copy of the test state. A status of 3 means both checks failed.
    // _exit also skips the destructors and exit handlers inherited from the parent.
    if (child == 0) {
        // The child holds a copy of the parent's image, yet is another process.
        int code = 0;
        if (FindSharedObject("KvTest_ParentOnly") != nullptr)
            code |= 1;
        static int childObject = 0;
        auto* own = new CSharedObjectPtr(&childObject, "KvTest_ChildOnly"); // kept until _exit
        if (FindSharedObject("KvTest_ChildOnly") != &childObject)
            code |= 2;
        (void)own;
        char done = 'x';
        (void)!::write(toParent[1], &done, 1);
        char wait = 0;
        (void)!::read(toChild[0], &wait, 1); // the parent looks while the child's entry lives
        ::_exit(code);
    }
    char done = 0;
    ASSERT_EQ(::read(toParent[0], &done, 1), 1);
    EXPECT_EQ(FindSharedObject("KvTest_ChildOnly"), nullptr);
    EXPECT_EQ(FindSharedObject("KvTest_ParentOnly"), &mine);
    char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal is
    // caught first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: child found the parent's entry; 2: child's own publication failed";
}

TEST(CSharedObjectPtr, PublishedTranslatorIsWhatTheTranslationLookupFinds)
{
    struct Upper : ITranslateInterface {
        CString translate(const CString& key) override { return CString(key).MakeUpper(); }
    } translator;
    {
        // The cast publishes the address of the interface part, which is what the lookup hands
        // out. A plain Upper pointer would match only while that base lies at offset zero.
        CSharedObjectPtr published(static_cast<ITranslateInterface*>(&translator), kSharedTranslationName);
        ASSERT_EQ(lookupSharedTranslation(), &translator);
        EXPECT_EQ(lookupSharedTranslation()->translate("ok"), "OK");
    }
    EXPECT_EQ(lookupSharedTranslation(), nullptr);
}
