// The file-system service made through the object loader: text files in code
// pages (written atomically), trees holding links to outside folders, path
// text, temporary files, special folders, and its creation without a core object.
#include "HelpersTestSupport.h"

#include <Registry.h>
#include <framework/helpers/IFileSystem.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// Reads the raw bytes without any code-page handling. A file that cannot be opened gives an empty
// string, so a missing file and an empty one look alike here.
std::string bytesOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Replaces what the file held, and the stream is closed when the statement ends, so the service
// sees complete content. The folder must already exist.
void writeBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string text(const CComBSTR& s) { return KvBstrToUtf8(s.m_str); }

// The out pointer of a string that is used again: out values are the caller's to free.
BSTR* fresh(CComBSTR& s)
{
    s.Empty();
    return &s;
}

} // namespace

// Makes the service through the loader for each test and keeps it both as IDispatch and as the
// typed interface. Paths made by path() lie in the scratch directory, which keeps the tests away
// from real files.
class FileSystemTest : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        HRESULT hr = E_FAIL;
        m_dispatch = createThroughLoader(u"Omnivell.FileSystem", &hr);
        ASSERT_EQ(hr, S_OK);
        m_fs = CComQIPtr<IFileSystem>(m_dispatch.p);
        ASSERT_TRUE(m_fs);
    }
    void TearDown() override
    {
        // Both references are dropped before the base fixture goes, since the members themselves
        // are destroyed only after TearDown.
        m_fs = nullptr;
        m_dispatch = nullptr;
        HelpersTest::TearDown();
    }
    std::string path(const std::string& name) { return m_scratch / name; }
    // The content is passed as the address of a BSTR, which c still owns and frees. The LONG
    // result is ignored; callers judge by the HRESULT.
    HRESULT write(const std::string& file, LONG codePage, const char16_t* content)
    {
        CComBSTR p(file), c(content);
        LONG result = -1;
        return m_fs->WriteFileEnc(p, codePage, &c.m_str, &result);
    }
    // With hr given, the caller examines the outcome itself; without it, a failure is recorded
    // here together with the file name. The reported page stays 0 if the call does not set it.
    CComBSTR read(const std::string& file, LONG* codePage = nullptr, HRESULT* hr = nullptr)
    {
        CComBSTR content;
        LONG used = 0;
        const HRESULT answer = m_fs->ReadFileEx(CComBSTR(file), &used, fresh(content));
        if (hr)
            *hr = answer;
        else
            EXPECT_EQ(answer, S_OK) << file;
        if (codePage)
            *codePage = used;
        return content;
    }

    CComPtr<IDispatch> m_dispatch;
    CComPtr<IFileSystem> m_fs;
};

TEST_F(FileSystemTest, TextRoundTripsThroughCodePagesAndMarks)
{
    struct Case {
        LONG codePage;
        const char* head; // the bytes the file begins with
        LONG reported;    // what ReadFileEx reports
    };
    const char16_t* content = u"Grüße, \u03A9 and \U0001F600!";
    // The two UTF-16 pages are expected to start with their marks, while the UTF-8 file starts
    // directly with the text, "Gr" followed by C3 BC for ü.
    for (const Case& c : {Case{1200, "\xFF\xFE", 1200}, Case{1201, "\xFE\xFF", 1201}, Case{65001, "Gr\xC3\xBC", 65001}}) {
        SCOPED_TRACE(c.codePage);
        const std::string file = path("text-" + std::to_string(c.codePage) + ".txt");
        ASSERT_EQ(write(file, c.codePage, content), S_OK);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the file begins with these bytes.
        EXPECT_EQ(bytesOf(file).rfind(c.head, 0), 0u);
        LONG used = 0;
        EXPECT_EQ(KvBstrView(read(file, &used)), std::u16string_view(content));
        EXPECT_EQ(used, c.reported);
    }
    // a UTF-8 mark is code page 65001 and is not part of the text
    writeBytes(path("marked.txt"), "\xEF\xBB\xBFmarked \xC3\xA9");
    LONG used = 0;
    EXPECT_EQ(text(read(path("marked.txt"), &used)), "marked \xC3\xA9");
    EXPECT_EQ(used, 65001);
    // 1252 without a mark, detected or named
    writeBytes(path("latin.txt"), "caf\xE9 cr\xE8me br\xFBl\xE9" "e, na\xEFve fa\xE7" "ade");
    CComBSTR named;
    ASSERT_EQ(m_fs->ReadFileEnc(CComBSTR(path("latin.txt")), 1252, &named), S_OK);
    EXPECT_EQ(text(named), "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, na\xC3\xAFve fa\xC3\xA7" "ade");
    EXPECT_EQ(text(read(path("latin.txt"), &used)), text(named));
    // The two pages differ in 0x80 to 0x9F only, and the accented bytes of this file, E7 to FB,
    // all lie above that.
    EXPECT_TRUE(used == 1252 || used == 28591) << used; // detection may name Latin-1, which agrees here
}

TEST_F(FileSystemTest, UncarriableTextIsAnErrorAndTheFileStays)
{
    const std::string file = path("kept.txt");
    ASSERT_EQ(write(file, 1252, u"old caf\u00E9"), S_OK);
    EXPECT_EQ(bytesOf(file), "old caf\xE9");
    // Omega has no place in 1252. The old file must survive byte for byte, which requires the
    // conversion to succeed before the existing content is touched.
    EXPECT_TRUE(FAILED(write(file, 1252, u"new \u03A9")));
    EXPECT_EQ(bytesOf(file), "old caf\xE9"); // neither "?" nor half a file
}

TEST_F(FileSystemTest, MarkupDecidesItsOwnEncoding)
{
    // HTML naming utf-8 is written as UTF-8, also when 1252 is asked for
    const std::string page = path("page.html");
    // Omega could not be written in 1252, so success alone shows that the page asked for was
    // overruled by the charset in the markup. In UTF-8 it is CE A9, which the search below looks
    // for.
    ASSERT_EQ(write(page, 1252, u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                u"</head><body>\u03A9</body></html>"),
              S_OK);
    EXPECT_NE(bytesOf(page).find("\xCE\xA9"), std::string::npos);
    // XML without a declaration is UTF-8
    const std::string xml = path("data.xml");
    CComBSTR p(xml), c(u"<a>\u00E9</a>");
    LONG result = -1;
    // WriteFile takes no code page, so the encoding comes from the content. A single E9 byte would
    // be invalid in XML that declares nothing.
    ASSERT_EQ(m_fs->WriteFile(p, &c.m_str, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bytesOf(xml), "<a>\xC3\xA9</a>");
}

TEST_F(FileSystemTest, ReadArgumentRules)
{
    writeBytes(path("plain.txt"), "plain");
    CComBSTR content;
    // Zero is refused, while a negative page asks for detection.
    EXPECT_EQ(m_fs->ReadFileEnc(CComBSTR(path("plain.txt")), 0, fresh(content)), E_POINTER);
    ASSERT_EQ(m_fs->ReadFileEnc(CComBSTR(path("plain.txt")), -5, fresh(content)), S_OK); // as ReadFile
    EXPECT_EQ(text(content), "plain");
    EXPECT_EQ(m_fs->ReadFile(CComBSTR(u""), fresh(content)), E_INVALIDARG);
    HRESULT hr = S_OK;
    read(path("missing.txt"), nullptr, &hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // An existing folder is reported as access denied, which tells it from a missing file.
    read(m_scratch.path(), nullptr, &hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)); // a folder is not read
}

TEST_F(FileSystemTest, WritingReplacesAtomicallyKeepingModeAndLink)
{
    // A new file renamed over the given path would replace the link and lose the permissions of
    // the old file. The test therefore writes through a link to a file with mode 0640 and checks
    // that link, content and mode are all as they should be.
    const std::string target = path("target.txt"), link = path("link.txt");
    writeBytes(target, "before");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(write(link, 65001, u"after"), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(bytesOf(target), "after");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // a missing folder chain is made first
    ASSERT_EQ(write(path("new/deeper/file.txt"), 65001, u"x"), S_OK);
    EXPECT_EQ(bytesOf(path("new/deeper/file.txt")), "x");
}

// A tree with links to an outside folder and file, and a read-only file.
class FileSystemTreeTest : public FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_outside = path("outside");
        m_root = path("root");
        std::filesystem::create_directories(m_outside + "/inner");
        // The outside files are far bigger than those in the tree, 12000 bytes against 123, so
        // entering the link by mistake shows clearly in a size.
        writeBytes(m_outside + "/precious.bin", std::string(5000, 'p'));
        writeBytes(m_outside + "/inner/more.bin", std::string(7000, 'm'));
        std::filesystem::create_directories(m_root + "/a/b");
        writeBytes(m_root + "/a/one.txt", std::string(100, '1'));
        writeBytes(m_root + "/a/b/two.txt", std::string(20, '2'));
        writeBytes(m_root + "/three.dat", std::string(3, '3'));
        std::filesystem::create_directory_symlink(m_outside, m_root + "/a/to-outside");
        std::filesystem::create_symlink(m_outside + "/precious.bin", m_root + "/file-link");
    }
    // A deleted file reads as empty, so comparing the sizes detects removal as well as truncation.
    void expectOutsideIntact()
    {
        EXPECT_EQ(bytesOf(m_outside + "/precious.bin").size(), 5000u);
        EXPECT_EQ(bytesOf(m_outside + "/inner/more.bin").size(), 7000u);
    }
    std::string m_outside, m_root;
};

TEST_F(FileSystemTreeTest, FolderSizeCountsLinksAsThemselves)
{
    CComVariant size;
    ASSERT_EQ(m_fs->GetFolderSize(CComBSTR(m_root), &size), S_OK);
    ASSERT_EQ(size.vt, VT_R8);
    // 100 + 20 + 3 bytes from the three regular files. Following the folder link would add 12000
    // and the file link 5000.
    EXPECT_EQ(size.dblVal, 123.0);
    // The rule holds for the starting point too: a link to a folder is refused as not being a
    // directory.
    EXPECT_EQ(m_fs->GetFolderSize(CComBSTR(m_root + "/a/to-outside"), &size), HRESULT_FROM_WIN32(ERROR_DIRECTORY));
}

TEST_F(FileSystemTreeTest, ScriptWalkSeesLinksWithoutEnteringThem)
{
    addScriptItem(u"fs", m_fs);
    // The callback receives full paths, and cutting root.length + 1 characters leaves them
    // relative to the root. It answers true, meaning do not enter, when the last character equals
    // skip. The result is sorted so that the order of visiting does not matter.
    ASSERT_EQ(runScript(u"function walk(root, skip) {\n"
                        u"    var seen = [];\n"
                        u"    fs.TraverseFolder(root, function (p) { seen.push(p.substring(root.length + 1));\n"
                        u"                                          return p.substring(p.length - 1) == skip; });\n"
                        u"    return seen.sort().join(',');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // No path ends in "-", so nothing is skipped. The folder link is listed, but "inner" and
    // "precious.bin" behind it are not.
    EXPECT_EQ(scriptText(u"walk", {CComVariant(m_root.c_str()), CComVariant(u"-")}),
              "a,a/b,a/b/two.txt,a/one.txt,a/to-outside,file-link,three.dat");
    // answering true for the folder "a" leaves it unvisited
    EXPECT_EQ(scriptText(u"walk", {CComVariant(m_root.c_str()), CComVariant(u"a")}), "a,file-link,three.dat");
    EXPECT_EQ(scriptErrors(), "");
}

TEST_F(FileSystemTreeTest, DeleteRemovesLinksNotWhatTheyPointTo)
{
    // The read-only file lies two levels down, so the refusal has to come back up through the
    // folders that contain it.
    const std::string readOnly = m_root + "/a/b/locked.txt";
    writeBytes(readOnly, "ro");
    ::chmod(readOnly.c_str(), 0444);
    LONG result = -1;
    // without force a read-only file stops the removal and the rest stays
    EXPECT_EQ(m_fs->DeleteFolder(CComBSTR(m_root), VARIANT_FALSE, &result), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::exists(readOnly));
    // Checked after the failed attempt as well, since a removal that stops halfway may already
    // have passed the links.
    expectOutsideIntact();
    // a link to a folder is no folder to delete
    EXPECT_EQ(m_fs->DeleteFolder(CComBSTR(m_root + "/a/to-outside"), VARIANT_TRUE, &result),
              HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    ASSERT_EQ(m_fs->DeleteFolder(CComBSTR(m_root), VARIANT_TRUE, &result), S_OK);
    // symlink_status looks at the name itself without following it, so even a dangling link left
    // at this path would count as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_root)));
    expectOutsideIntact();
}

TEST_F(FileSystemTreeTest, TreesNeverCrossIntoAnotherVolume)
{
    const std::string mountPoint = m_root + "/mounted";
    std::filesystem::create_directory(mountPoint);
    // Mounting needs privileges that many test environments lack; the test is then skipped, not
    // failed.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no mount rights here: " << std::strerror(errno);
    writeBytes(mountPoint + "/elsewhere.bin", std::string(999, 'e'));
    CComVariant size;
    ASSERT_EQ(m_fs->GetFolderSize(CComBSTR(m_root), &size), S_OK);
    // The 999 bytes on the mounted volume are left out, so the sum stays at 123.
    EXPECT_EQ(size.dblVal, 123.0);
    LONG result = -1;
    // Force overrides read-only files but not a volume boundary.
    EXPECT_EQ(m_fs->DeleteFolder(CComBSTR(m_root), VARIANT_TRUE, &result), HRESULT_FROM_WIN32(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(std::filesystem::exists(mountPoint + "/elsewhere.bin"));
    ::umount(mountPoint.c_str());
}

TEST_F(FileSystemTreeTest, DeleteStopsAtAFolderMountedFromTheSameVolume)
{
    // a bind mount shares the device number of the tree: only the mount itself tells it apart
    const std::string mountPoint = m_root + "/a/bound";
    std::filesystem::create_directory(mountPoint);
    if (::mount(m_outside.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no mount rights here: " << std::strerror(errno);
    // The destructor runs when the test body ends, also after an early return, so the outside
    // folder is unmounted before TearDown begins.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mountPoint};
    LONG result = -1;
    EXPECT_EQ(m_fs->DeleteFolder(CComBSTR(m_root), VARIANT_TRUE, &result), HRESULT_FROM_WIN32(ERROR_NOT_SAME_DEVICE));
    expectOutsideIntact();
    // Read through the mount, the file is still there, so the removal neither emptied the folder
    // nor detached it.
    EXPECT_TRUE(std::filesystem::exists(mountPoint + "/precious.bin"));
}

TEST_F(FileSystemTreeTest, ScriptFindsFilesByMaskInACollection)
{
    addScriptItem(u"fs", m_fs);
    // The returned collection is walked with the script Enumerator, which tests the collection's
    // enumeration as well as the search. Sorting makes the result independent of directory order.
    ASSERT_EQ(runScript(u"function find(mask, omit) {\n"
                        u"    var found = [];\n"
                        u"    for (var e = new Enumerator(fs.FindFiles(mask, omit)); !e.atEnd(); e.moveNext())\n"
                        u"        found.push(e.item());\n"
                        u"    return found.sort().join(',');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // A folder given without a mask lists its direct entries by bare name; two.txt, one level
    // deeper, does not appear. With omit set, folders are dropped, and so is the link to a folder.
    EXPECT_EQ(scriptText(u"find", {CComVariant((m_root + "/a").c_str()), CComVariant(false)}), "b,one.txt,to-outside");
    EXPECT_EQ(scriptText(u"find", {CComVariant((m_root + "/a").c_str()), CComVariant(true)}), "one.txt");
    // The mask in capitals finds the lower-case name, so matching ignores case here. A mask that
    // matches nothing gives an empty collection, not an error.
    EXPECT_EQ(scriptText(u"find", {CComVariant((m_root + "/*.DAT").c_str()), CComVariant(false)}), "three.dat");
    EXPECT_EQ(scriptText(u"find", {CComVariant((m_root + "/*.none").c_str()), CComVariant(false)}), "");
    EXPECT_EQ(scriptErrors(), "");
}

TEST_F(FileSystemTest, PathTextFollowsTheSeparatorRules)
{
    struct Case {
        const char* path;
        const char* fileName;
        const char* withoutFileSpec;
        const char* extension;
        const char* withoutExtension;
    };
    // Only the last dot of the last part starts an extension: "report.final.txt" loses just
    // ".txt", and the dot in "/a.d" does not count. A closing separator stays with the name, a
    // bare name has an empty folder, and the root keeps its slash.
    const Case cases[] = {
        {"/data/report.final.txt", "report.final.txt", "/data", ".txt", "/data/report.final"},
        {"/data/", "data/", "/data", "", "/data/"},
        {"/a.d/file", "file", "/a.d", "", "/a.d/file"},
        {"name", "name", "", "", "name"},
        {"/top", "top", "/", "", "/top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CComBSTR p(c.path), out1, out2, out3, out4;
        ASSERT_EQ(m_fs->PathGetFilename(p, &out1), S_OK);
        ASSERT_EQ(m_fs->PathRemoveFileSpec(p, &out2), S_OK);
        ASSERT_EQ(m_fs->PathGetExtension(p, &out3), S_OK);
        ASSERT_EQ(m_fs->PathRemoveExtension(p, &out4), S_OK);
        EXPECT_EQ(text(out1), c.fileName);
        EXPECT_EQ(text(out2), c.withoutFileSpec);
        EXPECT_EQ(text(out3), c.extension);
        EXPECT_EQ(text(out4), c.withoutExtension);
    }
    struct Compare {
        const char* left;
        const char* right;
        LONG order;
    };
    // Comparison works on normalised paths: "/a/./b/../c" becomes "/a/c", and a closing separator
    // is ignored. A folder sorts before its contents, and case matters, since "A" (65) comes
    // before "a" (97).
    for (const Compare& c : {Compare{"/A/", "/A/b", -1}, Compare{"/A", "/A/", 0}, Compare{"/a/./b/../c", "/a/c", 0},
                             Compare{"/a/b", "/a", 1}, Compare{"/a", "/b", -1}, Compare{"/A", "/a", -1}}) {
        SCOPED_TRACE(std::string(c.left) + " ~ " + c.right);
        // 99 is none of the possible answers -1, 0 and 1, so an order left unwritten would be
        // noticed.
        LONG order = 99;
        ASSERT_EQ(m_fs->PathCompare(CComBSTR(c.left), CComBSTR(c.right), &order), S_OK);
        EXPECT_EQ(order, c.order);
    }
    CComBSTR joined;
    // Both parts bring a separator, and the result has just one.
    ASSERT_EQ(m_fs->PathAppend(CComBSTR(u"/data/"), CComBSTR(u"/x"), fresh(joined)), S_OK);
    EXPECT_EQ(text(joined), "/data/x");
    // far too long is refused, never cut
    const std::string longPart(PATH_MAX, 'n');
    EXPECT_EQ(m_fs->PathAppend(CComBSTR(u"/data"), CComBSTR(longPart), fresh(joined)),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    VARIANT_BOOL isRoot = VARIANT_FALSE;
    ASSERT_EQ(m_fs->PathIsRoot(CComBSTR(u"/"), &isRoot), S_OK);
    EXPECT_EQ(isRoot, VARIANT_TRUE);
    ASSERT_EQ(m_fs->PathIsRoot(CComBSTR(path("x")), &isRoot), S_OK);
    EXPECT_EQ(isRoot, VARIANT_FALSE);
}

TEST_F(FileSystemTest, TemporaryNamesAreCreatedFiles)
{
    CComBSTR name;
    ASSERT_EQ(m_fs->MakeTempFileName(CComBSTR(u"kvtmp"), &name), S_OK);
    const std::string file = text(name);
    // The requested prefix begins the file name, and the file lies in the scratch tmp folder.
    EXPECT_EQ(file.rfind(m_scratch / "tmp/kvtmp", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0); // it exists: no one else can take the name
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Only the owner may read or write the file, whatever the usual permissions for new files are.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    CComBSTR other;
    ASSERT_EQ(m_fs->MakeTempFileName(CComBSTR(u"kvtmp"), fresh(other)), S_OK);
    EXPECT_NE(text(other), file);
    // A prefix with path parts is refused; joined to the temporary folder it would name a file
    // outside it.
    EXPECT_EQ(m_fs->MakeTempFileName(CComBSTR(u"../escape"), fresh(other)), E_INVALIDARG);
}

TEST_F(FileSystemTest, SpecialFoldersByName)
{
    CComBSTR folder;
    EXPECT_EQ(m_fs->GetSpecialFolder(CComBSTR(u"music"), fresh(folder)), E_INVALIDARG);
    EXPECT_EQ(m_fs->GetSpecialFolder(CComBSTR(u""), fresh(folder)), E_INVALIDARG);
    ASSERT_EQ(m_fs->GetSpecialFolder(CComBSTR(u"Local Data"), fresh(folder)), S_OK);
    EXPECT_EQ(text(folder), m_scratch / "data");
    // The name the service accepts is spelled "misic"; "music" is refused above. Callers have to
    // use this exact key.
    ASSERT_EQ(m_fs->GetSpecialFolder(CComBSTR(u"misic"), fresh(folder)), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(text(folder))); // made when missing
    ASSERT_EQ(m_fs->GetDataFolder(CComBSTR(u"Ext"), fresh(folder)), S_OK);
    EXPECT_EQ(text(folder), m_scratch / "data/Korvane/Ext");
    // An empty name is valid here and means the base folder itself, while GetSpecialFolder refuses
    // an empty name.
    ASSERT_EQ(m_fs->GetDataFolder(CComBSTR(u""), fresh(folder)), S_OK);
    EXPECT_EQ(text(folder), m_scratch / "data/Korvane");
    ASSERT_EQ(m_fs->get_tempFolder(fresh(folder)), S_OK);
    EXPECT_EQ(text(folder), m_scratch / "tmp");
}

TEST_F(FileSystemTest, CopyMoveAndDeleteFiles)
{
    const std::string source = path("src.txt");
    writeBytes(source, "payload");
    LONG result = 0;
    // The target folder "deep" does not exist yet and is made by the copy.
    ASSERT_EQ(m_fs->CopyFile(CComBSTR(source), CComBSTR(path("deep/copy.txt")), VARIANT_FALSE, &result), S_OK);
    EXPECT_EQ(bytesOf(path("deep/copy.txt")), "payload");
    EXPECT_EQ(m_fs->CopyFile(CComBSTR(source), CComBSTR(path("deep/copy.txt")), VARIANT_FALSE, &result),
              HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    writeBytes(path("other.txt"), "taken");
    // An occupied target is refused unless overwriting is asked for, and the codes differ: copying
    // reports ERROR_FILE_EXISTS, moving ERROR_ALREADY_EXISTS.
    EXPECT_EQ(m_fs->MoveFile(CComBSTR(source), CComBSTR(path("other.txt")), VARIANT_FALSE, VARIANT_FALSE, &result),
              HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    ASSERT_EQ(m_fs->MoveFile(CComBSTR(source), CComBSTR(path("other.txt")), VARIANT_TRUE, VARIANT_FALSE, &result),
              S_OK);
    EXPECT_EQ(bytesOf(path("other.txt")), "payload");
    ::chmod(path("other.txt").c_str(), 0444);
    // A read-only file needs the force flag, as in DeleteFolder.
    EXPECT_EQ(m_fs->DeleteFile(CComBSTR(path("other.txt")), VARIANT_FALSE, &result),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    ASSERT_EQ(m_fs->DeleteFile(CComBSTR(path("other.txt")), VARIANT_TRUE, &result), S_OK);
    EXPECT_FALSE(std::filesystem::exists(path("other.txt")));
    // Force does not turn a missing file into success.
    EXPECT_EQ(m_fs->DeleteFile(CComBSTR(path("other.txt")), VARIANT_TRUE, &result),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m_fs->CopyFolder(CComBSTR(path("a")), CComBSTR(path("b")), VARIANT_FALSE, &result), E_NOTIMPL);
}

// A fixture of its own, because FileSystemTest asserts in SetUp that the service can be created,
// which is exactly what must fail here.
class FileSystemWithoutLoader : public HelpersTest {};

TEST_F(FileSystemWithoutLoader, MissingCoreObjectFailsTheCreationNotTheProcess)
{
    // Unregisters the loader library, so the file-system service cannot obtain the core object it
    // needs when it is created.
    ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", "-u", binFolder() + "/KVObjectLoader.so"}), 0);
    // The log folder is made beforehand so that a report sent to the log has somewhere to go.
    std::filesystem::create_directories(m_scratch / "data/Omnivell/Logs");
    CComPtr<IDispatch> fs;
    const HRESULT hr = fs.CoCreateInstance(u"Omnivell.FileSystem");
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG); // the loader's own failure, not an exit
    EXPECT_FALSE(fs);
    // reported as a box (user-interface thread) or a log line (elsewhere)
    bool isReported = false;
    for (const KvMessageBoxRequest& box : m_boxes)
        isReported |= box.text.find("Failed to create ObjectLoader core object.") != std::string::npos;
    std::ifstream log(m_scratch / "data/Omnivell/Logs/Korvane.log");
    for (std::string line; std::getline(log, line);)
        isReported |= line.find("Failed to create ObjectLoader core object.") != std::string::npos;
    EXPECT_TRUE(isReported);
    // the library goes on serving what it can
    CComPtr<IDispatch> clipboard;
    // Another class of the library is created afterwards to show that one failed creation does not
    // disable the rest.
    EXPECT_EQ(clipboard.CoCreateInstance(u"Omnivell.Clipboard"), S_OK);
}

TEST_F(FileSystemTest, DeferredOperationsAreRecordedForTheNextStart)
{
    ASSERT_EQ(m_fs->DeferDeleteFile(CComBSTR(u"/data/old.bin")), S_OK);
    ASSERT_EQ(m_fs->DeferMoveFile(CComBSTR(u"/data/new.bin"), CComBSTR(u"/data/old.bin")), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
              0);
    // The size goes in as the room in the buffer and comes back as the length of the value, which
    // is then compared in full.
    char data[256] = {};
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size),
              0);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_MULTI_SZ);
    const std::string list(data, size);
    // Entries are pairs of source and target, each ended by a zero. A deletion has an empty
    // target, hence the two zeros after the first path, and "!" marks a target that may be
    // replaced. The length is 15 + 14 + 15 + 1 = 45, the last zero closing the list; it is passed
    // because the string constructor would otherwise stop at the first zero.
    EXPECT_EQ(list, std::string("/data/old.bin\0\0/data/new.bin\0!/data/old.bin\0\0", 45));
}

TEST_F(FileSystemTest, FreeSpaceOfTheVolume)
{
    CComVariant free;
    ASSERT_EQ(m_fs->GetFreeDiskSpace(CComBSTR(m_scratch.path()), &free), S_OK);
    EXPECT_EQ(free.vt, VT_R8);
    // The amount depends on the machine, so only its type and sign can be checked.
    EXPECT_GT(free.dblVal, 0.0);
    EXPECT_EQ(m_fs->GetFreeDiskSpace(CComBSTR(path("missing")), &free), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}
