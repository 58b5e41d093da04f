/*
 * Runs the registry calls against XML hive files in a scratch folder and checks both the answers
 * and the files left on disk. A fixture points the environment at that folder and collects
 * reported hive problems, and its helpers create keys, write values and read them back. The tests
 * look at the same data from several sides: through the trees cached in this process, after those
 * are dropped, from forked children and from several threads. The later tests cover
 * HKEY_CLASSES_ROOT, which merges the user's classes over the machine's. The environment has to be
 * redirected before the first registry call of a test, because it decides which files serve as
 * hives.
 */
#include <Registry.h>

#include "ScratchFolder.h"
#include "UnprivilegedChild.h"

#include <MessageBoxService.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The explicit size keeps NUL bytes, which binary and multi-string data contain.
std::string bytesOf(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }

// The order of the members matters: they are initialised from top to bottom, and later ones use
// earlier ones.
class RegistryTest : public testing::Test {
protected:
    // Declared first because the initialisers below build their paths from it; for the same reason
    // it is destroyed last.
    ScratchFolder m_dir;
    ScopedEnv m_registry{"KORVANE_REGISTRY_DIR", m_dir / "reg"};
    ScopedEnv m_home{"HOME", m_dir / "home"};
    ScopedEnv m_data{"XDG_DATA_HOME", m_dir / "data"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir / "config"};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir / "run"};
    ScopedEnv m_tmp{"TMPDIR", m_dir / "tmp"};
    // a hive these tests damage on purpose is told about; never in a box that waits for a click
    std::vector<std::pair<std::string, DWORD>> m_hiveProblems;
    // The handler captures this and writes to m_hiveProblems, so that vector is declared above it.
    // What the call returns is kept for the destructor to put back.
    KvRegistryProblemHandler m_previousProblemHandler = KvSetRegistryProblemHandler(
        [this](const std::string& path, DWORD error) { m_hiveProblems.emplace_back(path, error); });
    // A destructor body runs before the members are destroyed, so the handler is replaced while
    // the vector it fills still exists.
    ~RegistryTest() override { KvSetRegistryProblemHandler(std::move(m_previousProblemHandler)); }

    // A hive file is named after its root key and lies in the folder that KORVANE_REGISTRY_DIR
    // names.
    std::string userHive() const { return m_dir / "reg/HKEY_CURRENT_USER.xml"; }
    std::string machineHive() const { return m_dir / "reg/HKEY_LOCAL_MACHINE.xml"; }

    // Reports a failure with EXPECT, since ASSERT works only in functions returning void. The test
    // therefore goes on after a failure, possibly with a null handle. The caller closes the key.
    static HKEY create(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0) << path;
        return key;
    }
    static LONG setString(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ)
    {
        // The size counts the terminating NUL, as it belongs to the data of a registry string:
        // "one" is passed as 4 bytes.
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    }
    static LONG setDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    // The value's type and bytes, or the error.
    static LONG query(HKEY key, const char* name, DWORD& type, std::string& data)
    {
        // Asks twice: without a buffer to learn the size, then with one to fetch the bytes. If the
        // first call fails, data is left as the caller had it.
        DWORD size = 0;
        LONG error = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
        if (error)
            return error;
        // The extra byte keeps the buffer pointer non-null for an empty value; a null pointer
        // would turn the second call into another question for the size.
        std::vector<BYTE> buffer(size + 1);
        error = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &size);
        data = bytesOf(buffer.data(), size);
        return error;
    }
    static std::string queryString(HKEY key, const char* name)
    {
        DWORD type = 0;
        std::string data;
        // Any error reads as "<missing>", not just an absent value. Tests that care which error it
        // was call RegQueryValueExA themselves.
        if (query(key, name, type, data) != 0)
            return "<missing>";
        // Cuts off the terminating NUL, which stored strings carry even when the writer left it
        // out. Empty data has nothing to cut.
        return data.empty() ? data : data.substr(0, data.size() - 1);
    }
    // Makes this process read the hives from their files again, as another process would.
    void rereadFromFiles()
    {
        // Moves the hive folder aside and names another one in the environment, so that the next
        // opens no longer find the files the cached trees were read from. A failed ASSERT here
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(::rename((m_dir / "reg").c_str(), (m_dir / "reg2").c_str()), 0);
        ::setenv("KORVANE_REGISTRY_DIR", (m_dir / "elsewhere").c_str(), 1);
        // The results of both opens are ignored, as only their effect on the cache counts. Each
        // root has a hive of its own, so each needs its own open.
        HKEY probe = nullptr;
        RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, &probe); // drops the cached trees
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, &probe);
        // The folder has to be back under its old name before the next registry call, which would
        // otherwise find no hive at the path set again below.
        ASSERT_EQ(::rename((m_dir / "reg2").c_str(), (m_dir / "reg").c_str()), 0);
        ::setenv("KORVANE_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
    }
};

TEST_F(RegistryTest, OpenFailsOnMissingKeyCreateMakesIt)
{
    HKEY key = nullptr;
    // A plain open must not create the key or its parents; the create below then has to report the
    // key as new.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Missing", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);

    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), 0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The same call again: only the disposition tells that the key existed already.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), 0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\New", 0, KEY_READ, &key), 0);
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE)) << "a closed handle is gone";
    // The user's hive is private to its owner, unlike the machine hive, which a later test expects
    // to be readable by everyone.
    EXPECT_EQ(ScratchFolder::modeOf(userHive()), 0600u);
    EXPECT_EQ(ScratchFolder::modeOf(m_dir / "reg"), 0700u);
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirCase)
{
    // C3 84 is a capital A with diaeresis in UTF-8, and C3 A4 in the open below is the small one.
    // Folding ASCII letters alone would not find the key.
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Velmora\\MixedCase\\\xC3\x84rger");
    ASSERT_EQ(setString(key, "ValueName", "one"), 0);
    ASSERT_EQ(setString(key, "VALUENAME", "two"), 0) << "the same value, written again";
    RegCloseKey(key);

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\velmora\\mixedCASE\\\xC3\xA4RGER", 0, KEY_READ, &again), 0)
        << "non-ASCII letters fold too";
    EXPECT_EQ(queryString(again, "valuename"), "two");

    char name[64];
    // The size goes in as the room in the buffer and comes out as the length of the name without
    // its NUL, so it has to be set again before each call.
    DWORD nameSize = sizeof name;
    ASSERT_EQ(RegEnumValueA(again, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name, nameSize), "ValueName") << "the name keeps the case it was created with";
    nameSize = sizeof name;
    // Nothing at index 1 proves that "VALUENAME" replaced the first value instead of adding a
    // second.
    EXPECT_EQ(RegEnumValueA(again, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_NO_MORE_ITEMS));
    RegCloseKey(again);

    HKEY parent = nullptr;
    // The key is listed under its parent as "MixedCase", although it was last opened with another
    // spelling.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\VELMORA", 0, KEY_READ, &parent), 0);
    nameSize = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name, nameSize), "MixedCase");
    RegCloseKey(parent);
}

TEST_F(RegistryTest, EveryTypeSurvivesTheFile)
{
    // All 256 byte values, including NUL and control characters that XML text cannot hold as they
    // are.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += char(b);
    const std::uint64_t big = 0x0123456789ABCDEFull;
    const DWORD dword = 0xFFFFFFFEu;
    // The two strings differ where a terminator was missing: "abc" comes back with one NUL added,
    // and the 3 bytes of "x\0y" come back as 5, closing both the last string and the list. Data
    // that is already terminated, even a lone NUL as an empty list, is kept as it is.
    struct Case {
        const char* name;
        DWORD type;
        std::string given;  // what RegSetValueEx receives
        std::string stored; // what RegQueryValueEx hands out
    };
    // The lengths are given because a literal would otherwise end at its first NUL and the row
    // would lose the bytes it is there to test.
    const Case cases[] = {
        {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
        {"Text", REG_SZ, std::string("  lead and trail  \0", 19), std::string("  lead and trail  \0", 19)},
        {"Lines", REG_SZ, std::string("a\tb\nc\r\nd <&> \"'\0", 16), std::string("a\tb\nc\r\nd <&> \"'\0", 16)},
        {"NoTerminator", REG_SZ, "abc", std::string("abc\0", 4)},
        {"Blank", REG_SZ, std::string(" \0", 2), std::string(" \0", 2)},
        {"Expand", REG_EXPAND_SZ, std::string("%HOME%/x\0", 9), std::string("%HOME%/x\0", 9)},
        {"Dword", REG_DWORD, bytesOf(&dword, 4), bytesOf(&dword, 4)},
        {"Qword", REG_QWORD, bytesOf(&big, 8), bytesOf(&big, 8)},
        {"Binary", REG_BINARY, allBytes, allBytes},
        {"EmptyBinary", REG_BINARY, "", ""},
        {"Multi", REG_MULTI_SZ, std::string("a\0\0 b \0\0\0", 9), std::string("a\0\0 b \0\0\0", 9)},
        {"MultiUnterminated", REG_MULTI_SZ, std::string("x\0y", 3), std::string("x\0y\0\0", 5)},
        {"MultiOneEmpty", REG_MULTI_SZ, std::string("\0\0", 2), std::string("\0\0", 2)},
        {"MultiEmptyList", REG_MULTI_SZ, std::string("\0", 1), std::string("\0", 1)},
        {"MultiSpaces", REG_MULTI_SZ, std::string("  \0\t\0", 5), std::string("  \0\t\0\0", 6)},
    };
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Types");
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.given.data()), DWORD(c.given.size())), 0) << c.name;
    RegCloseKey(key);

    // The first pass could succeed from memory alone; the second shows that the file holds type
    // and bytes exactly, including leading blanks, tabs and line ends.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "from the cache" : "from the file");
        if (pass == 1)
            rereadFromFiles();
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Types", 0, KEY_READ, &key), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DWORD type = 0;
            std::string data;
            ASSERT_EQ(query(key, c.name, type, data), 0);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(data, c.stored);
        }
        RegCloseKey(key);
    }
    // An empty string within a multi-string must leave an element of its own, or the list would
    // come back shorter. The DWORD 0xFFFFFFFE is written unsigned, as 4294967294 and not as -2.
    const std::string file = ScratchFolder::readFile(userHive());
    EXPECT_NE(file.find("<string/>"), std::string::npos) << file;
    EXPECT_NE(file.find("data=\"4294967294\""), std::string::npos) << "numbers are plain decimal";
}

TEST_F(RegistryTest, QueryBufferRules)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Q");
    ASSERT_EQ(setString(key, "S", "hello"), 0);
    // The size goes in as 3 and comes back as 6, the five letters of "hello" and the NUL, so a
    // caller can retry with a large enough buffer.
    DWORD type = 0, size = 3;
    BYTE small[3];
    EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, &type, small, &size), LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, &type, nullptr, nullptr), 0) << "existence only";
    // A buffer without a size is refused, because nothing says how much fits in it.
    EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, &type, small, nullptr), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, &type, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));

    // Two characters are just enough for "S" and its NUL; the ten letters of "LongerName" further
    // down do not fit.
    char name[2];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name), "S");
    RegCloseKey(key);
    key = create(HKEY_CURRENT_USER, "Software\\Q\\LongerName");
    RegCloseKey(key);
    // The variable was reused for the sub-key, so the parent is opened again before its sub-keys
    // are listed.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &key), 0);
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_MORE_DATA));

    // The longest key counts characters without the NUL, 10 for "LongerName". The longest value
    // counts bytes of data, not of the name: 6 for "hello" with its NUL.
    DWORD subKeys = 0, values = 0, longestKey = 0, longestValue = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values, nullptr,
                               &longestValue, nullptr, nullptr), 0);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(longestKey, 10u);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(longestValue, 6u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, RefusedWritesChangeNothing)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\R");
    ASSERT_EQ(setString(key, "Keep", "kept"), 0);
    // Each row breaks one rule only. A DWORD takes exactly 4 bytes and a QWORD 8, so 3 and 9 are
    // refused. In the last row "abcd" is a valid DWORD, which leaves the name as the sole reason
    // for the error.
    struct Case {
        const char* label;
        const char* name;
        DWORD type;
        std::string data;
        LONG error;
    };
    const Case cases[] = {
        {"short DWORD", "D", REG_DWORD, "abc", LONG(ERROR_INVALID_PARAMETER)},
        {"long QWORD", "Q", REG_QWORD, "123456789", LONG(ERROR_INVALID_PARAMETER)},
        {"unknown type", "U", 42, "x", LONG(ERROR_INVALID_PARAMETER)},
        {"invalid UTF-8 text", "Bad", REG_SZ, std::string("caf\xE9\0", 5), LONG(ERROR_NO_UNICODE_TRANSLATION)},
        {"control character", "Ctl", REG_SZ, std::string("a\x01z\0", 4), LONG(ERROR_NO_UNICODE_TRANSLATION)},
        {"invalid UTF-8 name", "n\xFF", REG_DWORD, "abcd", LONG(ERROR_NO_UNICODE_TRANSLATION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size())), c.error);
        // A change made in the cached tree before it was checked would show up here, even if it
        // never reached the file.
        EXPECT_EQ(queryString(key, c.name), "<missing>") << "the refused change is not kept in memory";
    }
    EXPECT_EQ(queryString(key, "Keep"), "kept");
    rereadFromFiles();
    // The handle was opened before the cached trees were dropped and must still find its key in
    // the tree read anew.
    EXPECT_EQ(queryString(key, "Keep"), "kept");

    // The access asked for at the open limits the handle: it refuses to set, delete or create,
    // although the same user may do all three through another handle.
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, &readOnly), 0);
    EXPECT_EQ(setString(readOnly, "X", "x"), LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteValueA(readOnly, "Keep"), LONG(ERROR_ACCESS_DENIED));
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(readOnly, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), LONG(ERROR_ACCESS_DENIED));
    RegCloseKey(readOnly);
    RegCloseKey(key);
    // A number that no open call handed out must be answered with an error instead of being
    // followed as a pointer.
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(std::uintptr_t(0x4242)), "x", 0, REG_SZ, nullptr, 0), LONG(ERROR_INVALID_HANDLE));
}

TEST_F(RegistryTest, DeletingValuesAndKeys)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\D\\Leaf");
    ASSERT_EQ(setDword(key, "V", 1), 0);
    // Deletion ignores case as well: "v" removes "V", and the second attempt finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "v"), 0);
    EXPECT_EQ(RegDeleteValueA(key, "v"), LONG(ERROR_FILE_NOT_FOUND));

    // RegDeleteKeyA removes only a key without sub-keys, so the leaf has to go first.
    // RegDeleteTreeA, used below, takes whole branches.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), LONG(ERROR_ACCESS_DENIED)) << "it has a sub-key";
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\d\\LEAF"), 0);
    // The handle itself stays valid after its key is deleted. It answers with an error of its own,
    // distinct from that of a closed handle, and still has to be closed.
    EXPECT_EQ(setDword(key, "V", 1), LONG(ERROR_KEY_DELETED)) << "the open handle's key is gone";
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, &type, nullptr, nullptr), LONG(ERROR_KEY_DELETED));
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D\\Leaf"), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), LONG(ERROR_ACCESS_DENIED)) << "a predefined key stays";

    key = create(HKEY_CURRENT_USER, "Software\\T\\A\\B");
    ASSERT_EQ(setDword(key, "V", 1), 0);
    RegCloseKey(key);
    key = create(HKEY_CURRENT_USER, "Software\\T");
    ASSERT_EQ(setDword(key, "Top", 1), 0);
    // With a null sub-key the contents go but the key stays, so the handle can still be queried
    // below.
    EXPECT_EQ(RegDeleteTreeA(key, nullptr), 0) << "empties the key";
    // The counts start at 9 so that the zeros expected below must have been written by the call.
    DWORD subKeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    RegCloseKey(key);
    key = create(HKEY_CURRENT_USER, "Software\\T\\A\\B");
    RegCloseKey(key);
    // With a path the named key is removed together with everything under it, so the open that
    // follows finds nothing.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\T"), 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, WritesReplaceTheFileAtomically)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\A");
    ASSERT_EQ(setDword(key, "One", 1), 0);
    // Writing in place would keep the inode number. A file renamed over the old one brings a
    // different number, since both existed at the same time.
    struct stat before {};
    ASSERT_EQ(::stat(userHive().c_str(), &before), 0);
    ASSERT_EQ(setDword(key, "Two", 2), 0);
    struct stat after {};
    ASSERT_EQ(::stat(userHive().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file was renamed into place";
    // nothing but the hive and its lock file is left in the folder
    std::vector<std::string> names;
    if (DIR* d = ::opendir((m_dir / "reg").c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0))
                names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir gives the names in no fixed order, so they are sorted before the comparison. Hidden
    // files are in the list too, so a temporary file left behind would be noticed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.xml", "HKEY_CURRENT_USER.xml.lock"}));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ForeignFileIsNeverOverwritten)
{
    ::mkdir((m_dir / "reg").c_str(), 0700);
    // Well-formed XML, but not a hive. Creating a key must fail and leave the text as it was,
    // because rewriting the file would destroy somebody's data.
    const std::string foreign = "<settings><keep/></settings>";
    ScratchFolder::writeFile(userHive(), foreign);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), LONG(ERROR_BADDB));
    EXPECT_EQ(ScratchFolder::readFile(userHive()), foreign);
    // Here the root element fits, but "12x" is no number. One bad value makes the whole file
    // unusable.
    ScratchFolder::writeFile(userHive(), "<hive><key name=\"Broken\"><value name=\"d\" type=\"REG_DWORD\" data=\"12x\"/></key></hive>");
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), LONG(ERROR_BADDB));
    // Reading and writing answer differently for a damaged hive: an open finds no keys in it,
    // while a create reports ERROR_BADDB.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Broken", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));

    ScratchFolder::writeFile(userHive(), ""); // nothing to lose in an empty file
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegCloseKey(key);
}

// Writes three settings to a hive that cannot take them and counts the
// message boxes shown: 0 when they were told once, else a failure code.
int writeSettingsCountingMessages(const std::string&)
{
    // The fixture's handler only collects problems, so it is taken out for the standard one, whose
    // message boxes the handler below counts.
    KvSetRegistryProblemHandler({}); // the standard one: it shows the message box
    int messages = 0;
    KvSetMessageBoxHandler([&](const KvMessageBoxRequest&) {
        ++messages;
        return IDOK;
    });
    HKEY key = nullptr;
    // Opening with full access must succeed even though the hive cannot be written; the error is
    // due only when a value is set.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_ALL_ACCESS, &key) != 0)
        return 10;
    // Three different values, each of which must be refused. Together they may cause one message,
    // not three.
    for (DWORD value = 1; value <= 3; ++value)
        if (RegSetValueExA(key, "Placement", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == 0)
            return 20; // written after all
    // a change that fails on its own (nothing to delete) says nothing of the hive
    if (RegDeleteValueA(key, "Missing") == 0)
        return 30;
    RegCloseKey(key);
    KvSetMessageBoxHandler({});
    // The count is part of the code, so a failure can be read from the result alone: 40 means no
    // message at all, 43 one for every write.
    return messages == 1 ? 0 : 40 + messages;
}

TEST_F(RegistryTest, HiveThatCannotBeWrittenIsToldOnce)
{
    // The key has to exist beforehand, as the other user can only open it and not create it.
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane");
    RegCloseKey(key);
    {
        // a read-only hive folder (for root too: the writes run as another user)
        ASSERT_EQ(::chmod(userHive().c_str(), 0644), 0);
        // Taking the write permission from the folder is what blocks the change, because a hive is
        // replaced by a rename within its folder. The file was made readable above so that the
        // other user can still open the key.
        ASSERT_EQ(::chmod((m_dir / "reg").c_str(), 0555), 0);
        const int result = runUnprivileged(m_dir.path(), writeSettingsCountingMessages);
        // The permission is given back before the result is looked at: the skip below returns from
        // the test, and the second half needs to write in this folder.
        ASSERT_EQ(::chmod((m_dir / "reg").c_str(), 0700), 0);
        if (result < 0)
            GTEST_SKIP() << "no unprivileged user to write as";
        EXPECT_EQ(result, 0) << "10 open, 20 written, 30 delete, 40+n messages";
    }
    {
        // a damaged hive, once in this process
        const std::string foreign = "<settings><keep/></settings>";
        ScratchFolder::writeFile(userHive(), foreign);
        const auto& told = m_hiveProblems;
        HKEY created = nullptr;
        // Every attempt must return the error to its caller, but the problem handler may hear of
        // it just once.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &created, nullptr),
                      LONG(ERROR_BADDB));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, userHive());
        EXPECT_EQ(told[0].second, DWORD(ERROR_BADDB));
        EXPECT_EQ(ScratchFolder::readFile(userHive()), foreign);
    }
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeen)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_EQ(setDword(key, "Parent", 1), 0);
    // Reading first makes sure that this process holds a cached tree, which the child's writes
    // then make outdated.
    EXPECT_EQ(queryString(key, "FromChild"), "<missing>"); // cached now

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit, so it neither returns into the test framework nor runs the
    // fixture's destructors, which belong to the parent. Its exit code carries the outcome.
    if (child == 0) {
        HKEY k = nullptr;
        const bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_ALL_ACCESS, &k) == 0
            && setString(k, "FromChild", "hello") == 0 && RegDeleteValueA(k, "Parent") == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's old handle must show both changes, the value added and the value deleted,
    // without being opened again.
    EXPECT_EQ(queryString(key, "FromChild"), "hello");
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Parent", nullptr, &type, nullptr, nullptr), LONG(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Race");
    RegCloseKey(key);
    constexpr int kWriters = 3, kValues = 25;
    std::vector<pid_t> children;
    // The writers run at the same time on one hive file. If one of them wrote back a tree read
    // before another's change, that change would be lost.
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY k = nullptr;
            bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_ALL_ACCESS, &k) == 0;
            // Names and numbers are unique to each writer: writer 1 stores 1007 as "w1_7". As 1000
            // is larger than kValues, the ranges cannot overlap.
            for (int i = 0; ok && i < kValues; ++i)
                ok = setDword(k, ("w" + std::to_string(w) + "_" + std::to_string(i)).c_str(), DWORD(w * 1000 + i)) == 0;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All writers must have finished before the values are counted, and each must have succeeded
    // in every write.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &key), 0);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i) {
            // Every one of the 75 values is looked up by name, so a failure says which write was
            // lost.
            DWORD value = 0, size = sizeof value, type = 0;
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0) << name;
            EXPECT_EQ(value, DWORD(w * 1000 + i));
        }
    RegCloseKey(key);
}

TEST_F(RegistryTest, ThreadsOfOneProcessShareTheHive)
{
    RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Threads"));
    constexpr int kThreads = 4, kValues = 15;
    std::vector<std::thread> threads;
    // The threads only count their failures here; the main thread judges the sum after joining
    // them.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread opens a handle of its own, so what they share is the cached tree and the
            // file behind it.
            HKEY k = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_ALL_ACCESS, &k) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < kValues; ++i)
                if (setDword(k, ("t" + std::to_string(t) + "_" + std::to_string(i)).c_str(), DWORD(i)) != 0)
                    ++failures;
            RegCloseKey(k);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Only allowed after the joins, because it changes the environment and moves the hive folder,
    // which running threads would stumble over.
    rereadFromFiles();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_READ, &key), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr), 0);
    // 4 threads with 15 names each make 60 values; fewer would mean that one thread's write undid
    // another's.
    EXPECT_EQ(values, DWORD(kThreads * kValues));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ClassesRootMergesUserOverMachine)
{
    HKEY machine = create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt");
    ASSERT_EQ(setString(machine, "", "txtfile-machine"), 0);
    ASSERT_EQ(setString(machine, "Content Type", "text/plain"), 0);
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\MachineOnly"));
    RegCloseKey(machine);
    // The user's key is spelled ".TXT" and the machine's ".txt"; the merged view must take them
    // for one key.
    HKEY user = create(HKEY_CURRENT_USER, "Software\\Classes\\.TXT");
    ASSERT_EQ(setString(user, "", "txtfile-user"), 0);
    RegCloseKey(user);
    RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Classes\\UserOnly"));

    HKEY merged = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, KEY_READ, &merged), 0);
    EXPECT_EQ(queryString(merged, ""), "txtfile-user") << "the per-user value wins";
    EXPECT_EQ(queryString(merged, "content type"), "text/plain") << "the machine value shows through";
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(merged, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr), 0);
    // The default value exists in both hives but counts once; the content type from the machine
    // hive is the second.
    EXPECT_EQ(values, 2u);
    RegCloseKey(merged);

    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
        names.emplace_back(name, size);
    }
    // ".TXT" shows that the spelling of the user's hive is the one listed when both hives have the
    // key.
    EXPECT_EQ(names, (std::vector<std::string>{".TXT", "UserOnly", "MachineOnly"})) << "each name once, per-user first";

    // a delete through the merged view removes the value from both hives
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, KEY_ALL_ACCESS, &merged), 0);
    EXPECT_EQ(RegDeleteValueA(merged, ""), 0);
    // Had only the user's value been deleted, "txtfile-machine" would now show through.
    EXPECT_EQ(queryString(merged, ""), "<missing>");
    EXPECT_EQ(RegDeleteValueA(merged, ""), LONG(ERROR_FILE_NOT_FOUND));
    RegCloseKey(merged);
    // Deleting the key works on both layers as well, which the two opens below check in each hive
    // by itself.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ".txt"), 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", 0, KEY_READ, &merged), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.txt", 0, KEY_READ, &merged), LONG(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, RegistrationsGoToTheMachineHiveWhenWritable)
{
    // The rest of the test rests on this: a writable machine hive is what sends new classes there.
    ASSERT_TRUE(registryMachineHiveWritable());
    HKEY key = create(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32");
    ASSERT_EQ(setString(key, "ThreadingModel", "Apartment"), 0);
    RegCloseKey(key);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", 0, KEY_READ, &probe), 0);
    RegCloseKey(probe);
    // The user's hive must get no copy, since that would hide later changes of the machine's
    // registration.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\CLSID", 0, KEY_READ, &probe), LONG(ERROR_FILE_NOT_FOUND));
    // The mask picks the read bits of group and others: a mode of 0644 gives 0044, while the 0600
    // of a user's hive would give 0.
    EXPECT_EQ(ScratchFolder::modeOf(machineHive()) & 0044u, 0044u) << "the machine hive is readable by every user";

    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}"), 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}", 0, KEY_READ, &probe), LONG(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, RegistrationsGoToTheUserWhenTheMachineHiveIsNotWritable)
{
    // Written while the machine hive still works, so that the test can later show this class
    // disappearing from the merged view.
    HKEY machine = create(HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared.Thing");
    ASSERT_EQ(setString(machine, "", "from the machine"), 0);
    RegCloseKey(machine);
    // a folder in the hive's place can be neither replaced nor read (even by root)
    ASSERT_EQ(::rename(machineHive().c_str(), (m_dir / "machine.xml").c_str()), 0);
    ASSERT_EQ(::mkdir(machineHive().c_str(), 0755), 0);
    EXPECT_FALSE(registryMachineHiveWritable());

    // The same kind of call as in the test before, but the key must now land in the user's hive.
    HKEY key = create(HKEY_CLASSES_ROOT, "Our.Thing\\CurVer");
    ASSERT_EQ(setString(key, "", "Our.Thing.1"), 0);
    RegCloseKey(key);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\Our.Thing\\CurVer", 0, KEY_READ, &probe), 0);
    RegCloseKey(probe);

    // and reads of HKEY_CLASSES_ROOT go on from the per-user classes alone
    HKEY merged = nullptr;
    // The unreadable machine hive counts as empty: the answer is "not found", not an error about
    // the hive.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Shared.Thing", 0, KEY_READ, &merged), LONG(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "our.thing\\curver", 0, KEY_READ, &merged), 0);
    EXPECT_EQ(queryString(merged, ""), "Our.Thing.1");
    RegCloseKey(merged);
}

} // namespace

namespace {

// Lists the sub-keys in the order of their index. Any error ends the list, so a deleted key looks
// like an empty one; a test that must tell them apart has to check the error code itself.
std::vector<std::string> enumKeys(HKEY key)
{
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // Set anew in each round, because the call overwrites it with the length of the name
        // found.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

} // namespace

// An open key serves its enumeration from one copy of the merged key; every
// change of either hive behind it, made here or by another process, must show
// at the next step, and a deleted key must answer "deleted".
TEST_F(RegistryTest, EnumerationFollowsEveryChangeOfItsHives)
{
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{1}"));
    RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\{2}"));
    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid), 0);
    // The user's keys come before the machine's, whatever order they were created in.
    EXPECT_EQ(enumKeys(clsid), (std::vector<std::string>{"{2}", "{1}"}));

    RegCloseKey(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{3}")); // the lower layer, other handle
    // The handle was opened before "{3}" existed and has already been enumerated, so a copy that
    // was not renewed would still give two names.
    EXPECT_EQ(enumKeys(clsid), (std::vector<std::string>{"{2}", "{1}", "{3}"}));
    HKEY one = create(HKEY_CLASSES_ROOT, "CLSID\\{1}");
    ASSERT_EQ(setString(one, "", "value"), 0); // a value below changes no name
    RegCloseKey(one);
    EXPECT_EQ(enumKeys(clsid), (std::vector<std::string>{"{2}", "{1}", "{3}"}));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k = nullptr;
        // The child changes both layers, adding to the user's hive and deleting from the
        // machine's, so watching only one file would miss half of it.
        const bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\{4}", 0, nullptr, 0,
                                        KEY_ALL_ACCESS, nullptr, &k, nullptr) == 0
            && RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{3}") == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // "{4}" is the newest key but stands before "{1}", because it belongs to the user's hive.
    EXPECT_EQ(enumKeys(clsid), (std::vector<std::string>{"{2}", "{4}", "{1}"}));
    // "CLSID" exists in both hives and is listed once.
    EXPECT_EQ(enumKeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"CLSID"})); // a predefined key too

    // values are served from the same copy
    HKEY user = create(HKEY_CURRENT_USER, "Software\\Classes\\CLSID");
    // Written through another handle than the one enumerated next, so the copy behind clsid has to
    // be renewed for values too.
    ASSERT_EQ(setDword(user, "Count", 3), 0);
    char valueName[16];
    DWORD nameSize = sizeof valueName;
    EXPECT_EQ(RegEnumValueA(clsid, 0, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(valueName, nameSize), "Count");

    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID"), 0);
    char name[64];
    DWORD size = sizeof name;
    // Calls the function directly, since enumKeys would turn this error into an empty list.
    EXPECT_EQ(RegEnumKeyExA(clsid, 0, name, &size, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_KEY_DELETED));
    RegCloseKey(user);
    RegCloseKey(clsid);
}
