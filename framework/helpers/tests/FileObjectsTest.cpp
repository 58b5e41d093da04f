// File and folder objects from the file-system service: their name parts,
// attributes, times and size, before and after the item is gone.
#include "HelpersTestSupport.h"

#include <framework/helpers/IFileSystem.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Calls one string getter through a member pointer, so a single helper serves files and folders
// alike. It returns a value, which rules out the fatal ASSERT macros; a failed getter is recorded
// and the test goes on.
std::string textOf(HRESULT (IFileSystemNode::*get)(BSTR*), IFileSystemNode* node)
{
    CComBSTR value;
    EXPECT_EQ((node->*get)(&value), S_OK);
    return KvBstrToUtf8(value.m_str);
}

} // namespace

// Each test gets a new file in its own folder below the scratch directory, made after the base
// fixture is set up because the paths depend on it.
class FileObjectsTest : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        m_fs = CComQIPtr<IFileSystem>(createThroughLoader(u"Omnivell.FileSystem").p);
        ASSERT_TRUE(m_fs);
        m_folder = m_scratch / "data";
        std::filesystem::create_directories(m_folder);
        m_file = m_folder + "/report.final.txt";
        // The temporary stream closes at the end of this statement, so the 12 bytes are on disk
        // before a test asks for the size.
        std::ofstream(m_file) << "twelve bytes";
    }
    void TearDown() override
    {
        // Released by hand because members are destroyed only after TearDown, when the base
        // fixture has already been torn down.
        m_fs = nullptr;
        HelpersTest::TearDown();
    }
    CComPtr<IFileSystem> m_fs;
    std::string m_folder, m_file;
};

TEST_F(FileObjectsTest, FileNamePartsAttributesAndSize)
{
    CComPtr<IXFile> file;
    ASSERT_EQ(m_fs->GetFile(CComBSTR(m_file), &file), S_OK);
    EXPECT_EQ(textOf(&IFileSystemNode::get_name, file), "report.final.txt");
    // The extension comes without its dot and is taken after the last one; the path is the
    // containing folder without a closing separator.
    EXPECT_EQ(textOf(&IFileSystemNode::get_ext, file), "txt");
    EXPECT_EQ(textOf(&IFileSystemNode::get_path, file), m_folder);
    EXPECT_EQ(textOf(&IFileSystemNode::get_fullPath, file), m_file);
    CComVariant size;
    ASSERT_EQ(file->get_size(&size), S_OK);
    // Sizes are handed out as doubles, which scripts can use as numbers.
    EXPECT_EQ(size.vt, VT_R8);
    EXPECT_EQ(size.dblVal, 12.0);

    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(file->get_readOnly(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // VARIANT_TRUE is -1. The owner's write bit is then read with stat, so the change is confirmed
    // on disk and not just by the object.
    ASSERT_EQ(file->put_readOnly(VARIANT_TRUE), S_OK);
    struct stat info {};
    ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(file->put_readOnly(VARIANT_BOOL(1)), S_OK); // not -1: clears
    ASSERT_EQ(file->get_readOnly(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    ASSERT_EQ(file->put_hidden(VARIANT_BOOL(1)), S_OK); // clears, and it was clear
    EXPECT_EQ(file->put_hidden(VARIANT_TRUE), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)); // a name cannot carry it

    DATE modified = 0;
    ASSERT_EQ(file->get_dateModified(&modified), S_OK);
    const std::optional<KvDateParts> parts = KvDateToParts(modified);
    ASSERT_TRUE(parts);
    // A DATE left at 0 means 30 December 1899, so this bound also catches a time that was not
    // filled in.
    EXPECT_GE(parts->year, 2024);

    // a deleted item still has its name parts; what asks the system fails
    std::filesystem::remove(m_file);
    EXPECT_EQ(textOf(&IFileSystemNode::get_name, file), "report.final.txt");
    EXPECT_EQ(file->get_dateModified(&modified), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(file->get_readOnly(&flag), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(file->get_size(&size), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileObjectsTest, FolderObjectGivenWithItsSeparator)
{
    CComPtr<IXFolder> folder;
    ASSERT_EQ(m_fs->GetFolder(CComBSTR(m_folder + "/"), &folder), S_OK);
    // The separator given by the caller stays in the name but does not disturb the path, which is
    // still the folder itself.
    EXPECT_EQ(textOf(&IFileSystemNode::get_name, folder), "data/");
    EXPECT_EQ(textOf(&IFileSystemNode::get_ext, folder), "");
    EXPECT_EQ(textOf(&IFileSystemNode::get_path, folder), m_folder);
    DATE created = 0;
    EXPECT_EQ(folder->get_dateCreated(&created), S_OK);
    // a file is no folder, a folder no file
    CComPtr<IXFolder> none;
    // The two refusals differ: a file asked for as a folder is E_FAIL, a folder asked for as a
    // file counts as not found.
    EXPECT_EQ(m_fs->GetFolder(CComBSTR(m_file), &none), E_FAIL);
    CComPtr<IXFile> noFile;
    EXPECT_EQ(m_fs->GetFile(CComBSTR(m_folder), &noFile), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileObjectsTest, ScriptReadsFileObjects)
{
    addScriptItem(u"fs", m_fs);
    ASSERT_EQ(runScript(u"function describe(path) {\n"
                        u"    var f = fs.GetFile(path);\n"
                        u"    return [f.name, f.ext, f.size, f.readOnly, f.hidden, typeof f.dateModified].join('|');\n"
                        u"}\n"),
              S_OK)
        << scriptErrors();
    // Joining to text shows the script's view of the types: the double 12.0 prints as 12 and the
    // flags as booleans. The time varies from run to run, so just its type is compared.
    EXPECT_EQ(scriptText(u"describe", {CComVariant(m_file.c_str())}), "report.final.txt|txt|12|false|false|object");
    EXPECT_EQ(scriptErrors(), "");
}
