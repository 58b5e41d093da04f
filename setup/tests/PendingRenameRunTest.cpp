// Carrying out the machine hive's pending file operations on a temporary
// registry and folders: deletes and renames, the target that exists (kept
// unless "!"), links handled as themselves and never followed, relative paths
// and non-empty folders refused and kept, the value rewritten with only what
// failed (or deleted), and a value that cannot be read left alone.
#include "SetupTestSupport.h"

#include <common/InstallLog.h>
#include <common/PendingRenameRun.h>
#include <common/PendingRenameValue.h>

#include <algorithm>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs pending_renames::carryOut on real files in a scratch folder and a value in a temporary
// registry, then compares the files, the remaining value, the log and the returned counts. The
// table test describes a folder as short text entries: make builds it from them, listing reads it
// back in the same form, and expand puts the folder's path into entries and values. The other
// tests cover the counts, a value that is absent or empty, and one that cannot be read.
constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kValue = "PendingFileRenameOperations";

// "@" in a case's text stands for its folder's absolute path, "%" for its name.
std::string expand(const std::string& text, const std::string& folder)
{
    // With the folder /tmp/case1, "@/a" becomes "/tmp/case1/a" and "%/a" becomes "case1/a". Going
    // through the std::string by character carries its embedded NULs over.
    std::string result;
    for (const char c : text) {
        if (c == '@')
            result += folder;
        else if (c == '%')
            result += fs::path(folder).filename().string();
        else
            result += c;
    }
    return result;
}

class PendingRenameRunTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        install_log::reset(); // the host's log path is worked out once: this test's common data folder
    }
    // One entry of a folder: "f name=text", "d name" or "l name->target".
    static void make(const std::string& folder, const std::string& entry)
    {
        // The name starts at index 2 and ends before the first "=" or "-": "l link->@/real" gives
        // "link". In "d sub" neither is found, and the huge length is cut to the rest, "sub". A
        // name must therefore contain neither character.
        const std::string name = entry.substr(2, entry.find_first_of("=-") - 2);
        const fs::path path = fs::path(folder) / name;
        // Also creates the case folder itself if needed; folders that already exist are no error.
        fs::create_directories(path.parent_path());
        if (entry[0] == 'f')
            ScratchFolder::writeFile(path, entry.substr(entry.find('=') + 1));
        else if (entry[0] == 'd')
            fs::create_directory(path);
        else
            fs::create_symlink(expand(entry.substr(entry.find("->") + 2), folder), path);
    }
    // Everything below the folder in the same form, sorted, links not followed.
    static std::vector<std::string> listing(const std::string& folder)
    {
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            // Purely textual, so a link keeps its own name; resolving the path would give the name
            // of what it points to.
            const std::string name = entry.path().lexically_relative(folder).string();
            // Must come before the folder test, which follows links: a link to a folder would
            // otherwise be listed as "d".
            if (entry.is_symlink())
                entries.push_back("l " + name + "->" + fs::read_symlink(entry.path()).string());
            else if (entry.is_directory())
                entries.push_back("d " + name);
            else
                entries.push_back("f " + name + "=" + ScratchFolder::readFile(entry.path()));
        }
        // Directory iteration has no fixed order, so both sides are sorted before they are
        // compared.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // The value's bytes; nullopt when it is gone.
    static std::optional<std::string> pendingValue()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != 0)
            return std::nullopt;
        // A value above 4096 bytes would fail the query and look deleted, so the cases must stay
        // below that.
        std::string value(4096, '\0');
        DWORD type = 0, size = DWORD(value.size());
        const LONG rc = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
        RegCloseKey(key);
        if (rc != 0)
            return std::nullopt;
        // The size counts the closing NULs too, so comparisons cover the terminators as well.
        value.resize(size);
        return value;
    }
};

} // namespace

TEST_F(PendingRenameRunTest, PairsAreCarriedOutSafelyAndFailuresKept)
{
    struct Case {
        const char* what;
        std::vector<std::string> before; // the case folder's entries
        std::string value;               // "@": the case folder
        std::vector<std::string> after;
        std::string kept; // the value afterwards; "" when it is deleted
        const char* failure; // in the install log; null when all are done
    };
    // A value is a run of source and target strings, each ended by a NUL; an empty target means
    // delete. Where nothing could be done the original bytes are expected back, so "%/a" keeps its
    // two NULs. The last row deletes a, steps over two empty strings, keeps b because d exists,
    // renames c to e and keeps "relative". Its rewritten value ends in three NULs: the source's,
    // the empty target's and the list's.
    const Case cases[] = {
        {"delete a file", {"f a=1", "f b=2"}, "@/a\0\0"s, {"f b=2"}, "", nullptr},
        {"the Windows form", {"f a=1"}, "\\??\\@/a\0\0\0"s, {}, "", nullptr},
        {"rename a file", {"f a=1"}, "@/a\0@/b\0\0"s, {"f b=1"}, "", nullptr},
        {"rename into another folder", {"f a=1", "d sub"}, "@/a\0\\??\\@/sub/c\0\0"s, {"d sub", "f sub/c=1"}, "",
         nullptr},
        {"rename onto an existing target", {"f a=1", "f b=2"}, "@/a\0@/b\0\0"s, {"f a=1", "f b=2"}, "@/a\0@/b\0\0"s,
         "FAILED: the target exists"},
        {"\"!\": replace allowed", {"f a=1", "f b=2"}, "@/a\0!@/b\0\0"s, {"f b=1"}, "", nullptr},
        {"\"!\" and the Windows form", {"f a=1", "f b=2"}, "@/a\0!\\??\\@/b\0\0"s, {"f b=1"}, "", nullptr},
        {"a link deleted as the link", {"d real", "f real/x=1", "l link->@/real"}, "@/link\0\0"s,
         {"d real", "f real/x=1"}, "", nullptr},
        {"a link renamed as the link", {"f real=1", "l link->@/real"}, "@/link\0@/moved\0\0"s,
         {"f real=1", "l moved->@/real"}, "", nullptr},
        {"a link among the folders", {"d real", "f real/x=1", "l via->@/real"}, "@/via/x\0\0"s,
         {"d real", "f real/x=1", "l via->@/real"}, "@/via/x\0\0"s, "FAILED: a symbolic link among its folders"},
        {"a link among the target's folders", {"f a=1", "d real", "l via->@/real"}, "@/a\0@/via/b\0\0"s,
         {"d real", "f a=1", "l via->@/real"}, "@/a\0@/via/b\0\0"s, "FAILED: a symbolic link among its folders"},
        {"a relative source", {"f a=1"}, "%/a\0\0"s, {"f a=1"}, "%/a\0\0"s, "FAILED: not an absolute path"},
        {"a relative target", {"f a=1"}, "@/a\0%/b\0\0"s, {"f a=1"}, "@/a\0%/b\0\0"s, "FAILED: not an absolute path"},
        {"an empty folder deleted", {"d empty"}, "@/empty/\0\0"s, {}, "", nullptr},
        {"a folder with content kept", {"d full", "f full/x=1"}, "@/full\0\0"s, {"d full", "f full/x=1"},
         "@/full\0\0"s, "FAILED: the folder is not empty"},
        {"a missing rename source", {}, "@/none\0@/b\0\0"s, {}, "@/none\0@/b\0\0"s, "FAILED: 0x00000002"},
        {"a delete of what is gone", {}, "@/none\0\0"s, {}, "", nullptr},
        {"done ones leave, failed ones stay in order, padding goes",
         {"f a=1", "f b=2", "f c=3", "f d=4"},
         "@/a\0\0\0\0@/b\0@/d\0@/c\0@/e\0relative\0\0"s,
         {"f b=2", "f d=4", "f e=3"},
         "@/b\0@/d\0relative\0\0\0"s,
         "FAILED: the target exists"},
    };
    // The working directory belongs to the whole process, so it is saved here and restored after
    // the loop.
    const fs::path oldFolder = fs::current_path();
    fs::current_path(m_scratch.path()); // a relative path would name the case's own files
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = m_scratch / ("case" + std::to_string(++number));
        fs::create_directories(folder);
        for (const std::string& entry : c.before)
            make(folder, entry);
        const std::string value = expand(c.value, folder);
        setMachineString(kSessionManager, kValue, value, REG_MULTI_SZ);
        // The log grows from case to case; only what follows this offset is searched, so an
        // earlier "FAILED" cannot count against a later case.
        const std::size_t logStart = installLog().size();

        const pending_renames::RunReport report = pending_renames::carryOut();

        std::vector<std::string> after;
        // Link entries carry "@" in their targets, while the listing holds real paths.
        for (const std::string& entry : c.after)
            after.push_back(expand(entry, folder));
        std::sort(after.begin(), after.end());
        EXPECT_EQ(listing(folder), after);
        const std::optional<std::string> kept = pendingValue();
        if (c.kept.empty())
            EXPECT_FALSE(kept.has_value());
        else
            EXPECT_EQ(kept.value_or("<deleted>"), expand(c.kept, folder));
        const std::string log = installLog().substr(logStart);
        if (c.failure)
            EXPECT_NE(log.find(c.failure), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
        // The expected count comes from parsing the kept value: two pairs for the last row, none
        // for an empty string.
        EXPECT_EQ(report.kept, int(pending_renames::operations(expand(c.kept, folder)).size()));
        EXPECT_NE(log.find("kvsetup-host: Carrying out pending file operations"), std::string::npos);
    }
    fs::current_path(oldFolder);
}

TEST_F(PendingRenameRunTest, ReportCountsDoneAndKeptPairs)
{
    const std::string folder = m_scratch / "files";
    make(folder, "f a=1");
    make(folder, "f b=2");
    // Three pairs: deleting a and renaming b to c succeed, deleting "relative" is refused, hence 2
    // done and 1 kept.
    setMachineString(kSessionManager, kValue, expand("@/a\0\0@/b\0@/c\0relative\0\0\0"s, folder), REG_MULTI_SZ);
    const pending_renames::RunReport report = pending_renames::carryOut();
    EXPECT_EQ(report.done, 2);
    EXPECT_EQ(report.kept, 1);
    EXPECT_NE(installLog().find("Pending file operations: 2 done, 1 kept"), std::string::npos);
}

TEST_F(PendingRenameRunTest, NothingPendingWritesNothing)
{
    EXPECT_EQ(pending_renames::carryOut().done, 0); // no key
    // Creates the key without the value, the second way of having nothing pending.
    setMachineString(kSessionManager, "Other", "x");
    EXPECT_EQ(pending_renames::carryOut().done, 0); // no value
    // Neither call may log even its opening line.
    EXPECT_EQ(installLog(), "");
    // an empty list goes
    setMachineString(kSessionManager, kValue, "\0"s, REG_MULTI_SZ);
    // A lone NUL holds no pair, so the count is 0 although the value is removed.
    EXPECT_EQ(pending_renames::carryOut().done, 0);
    EXPECT_FALSE(machineValueExists(kSessionManager, kValue));
}

TEST_F(PendingRenameRunTest, UnreadableValueIsLeftAlone)
{
    const std::string file = m_scratch / "files/a";
    make(m_scratch / "files", "f a=1");
    // not a list of strings
    setMachineString(kSessionManager, kValue, file, REG_SZ);
    // The text names an existing file, so ignoring the value's type could delete it.
    EXPECT_EQ(pending_renames::carryOut().done, 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(machineValueExists(kSessionManager, kValue));
    EXPECT_NE(installLog().find("FAILED: the value is not a REG_MULTI_SZ (type 1): left alone"), std::string::npos);
    // a hive file that cannot be read at all reads as empty and keeps its bytes
    setMachineString(kSessionManager, kValue, file + "\0\0"s, REG_MULTI_SZ);
    // The value just set is a valid delete, so only the damaged hive can keep the file alive.
    std::string hive;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_scratch / "Registry"))
        if (entry.path().filename().string().find("LOCAL_MACHINE") != std::string::npos)
            hive = entry.path();
    // Without a hive path the write below would damage nothing and the test would prove nothing.
    ASSERT_FALSE(hive.empty());
    ScratchFolder::writeFile(hive, "<not a hive");
    const std::size_t logStart = installLog().size();
    EXPECT_EQ(pending_renames::carryOut().done, 0);
    EXPECT_TRUE(fs::exists(file));
    // The unreadable hive must not be replaced by a fresh, empty one.
    EXPECT_EQ(ScratchFolder::readFile(hive), "<not a hive");
    EXPECT_EQ(installLog().find("Deleting", logStart), std::string::npos) << installLog();
}
