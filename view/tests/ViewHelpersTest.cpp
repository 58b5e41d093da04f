// View helpers: module folder, shell type names, reparse folders, drive
// names from the drive list, programs started with an argument vector,
// colour luminance, path parts and the text drawing routine.
#include <CFilePathManipulator.h>
#include <ViewHelpers.h>

#include <CDrivesEnumeration.h>
#include <KnownFolders.h>
#include <platform/tests/ScratchFolder.h>
#include <core/tests/GuiTestSupport.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <unistd.h>

namespace {

// Checks the view helpers against real surroundings: files and links in a scratch folder, the
// machine's own drive list, child processes and pixels drawn into an image. Table-driven tests
// trace each case by its input, so a failure names the path concerned. Results from another
// process arrive through a file that the test waits for. This empty function exists only for its
// address, which tells the module lookup which binary to locate.
void s_anchor() {}

std::string s_realFolder(const std::string& path)
{
    // Resolves symbolic links as "pwd -P" does, so the two agree even where /bin is itself a link.
    // It throws if the path does not exist.
    return std::filesystem::canonical(path).string();
}

} // namespace

TEST(ViewHelpers, ModuleFolderEndsWithASeparator)
{
    const std::string folder = libraryFolderOf(reinterpret_cast<const void*>(&s_anchor));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&s_anchor)).str(), folder + "/");
}

TEST(ViewHelpers, ShellTypeNamesAndReparseFolders)
{
    ensureGuiApplication();
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "folder");
    ScratchFolder::writeFile(scratch / "notes.txt", "text");
    std::filesystem::create_directory_symlink(scratch / "folder", scratch / "link to folder");
    std::filesystem::create_symlink(scratch / "notes.txt", scratch / "link to file");

    bool ok = false;
    EXPECT_FALSE(getShellTypeName((scratch / "notes.txt").c_str(), &ok).IsEmpty());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(getShellTypeName((scratch / "folder").c_str()).IsEmpty());
    // The flag was true after the first call, so false here shows that a failure writes it as
    // well.
    EXPECT_TRUE(getShellTypeName((scratch / "missing.txt").c_str(), &ok).IsEmpty());
    EXPECT_FALSE(ok);

    struct Case {
        std::string path;
        bool want;
    };
    // A trailing separator normally makes the system follow a link to its target, yet "link to
    // folder/" must still be recognised as the link. A link to a file does not count, and neither
    // does the root, which would be empty without its separator.
    const Case kCases[] = {
        {scratch / "link to folder", true},  {scratch / "link to folder/", true}, {scratch / "folder", false},
        {scratch / "link to file", false},   {scratch / "notes.txt", false},      {scratch / "missing", false},
        {"/", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isReparseFolder(c.path.c_str()), c.want);
    }
}

TEST(ViewHelpers, DriveNamesComeFromTheDriveList)
{
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    ASSERT_GT(drives.getCount(), 0);
    for (int i = 0; i < drives.getCount(); ++i) {
        const CDriveInfo& drive = drives.getDrive(unsigned(i));
        SCOPED_TRACE(drive.m_letter.str());
        EXPECT_EQ(getDriveDisplayName(drive.m_letter), drive.m_displayName);
        // the root without its trailing separator names the same drive
        if (drive.m_letter.GetLength() > 1) {
            EXPECT_EQ(getDriveDisplayName(drive.m_letter.Left(drive.m_letter.GetLength() - 1)), drive.m_displayName);
        }
    }
    // a display name is never read back as a path
    EXPECT_TRUE(getDriveDisplayName(drives.getDrive(0).m_displayName + "x").IsEmpty());
    EXPECT_TRUE(getDriveDisplayName("/no/such/mount/").IsEmpty());
}

TEST(ViewHelpers, ProgramGetsEachArgumentWholeInItsFolder)
{
    ScratchFolder scratch;
    const std::string out = scratch / "args.txt";
    // the started program writes its folder and arguments, then renames the file into place
    const std::string script = "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"";
    // Spaces, quotes, $HOME, backticks and $(id) would all be altered if the argument went through
    // a shell command line. The square brackets printed around each argument show where it begins
    // and ends.
    const CString mountPath = "/media/my disk/it's \"$HOME\" `id` $(id)";
    ASSERT_TRUE(RunProgram("/bin/sh", {"-c", script.c_str(), out.c_str(), mountPath, "--second"}));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out); }, 20000));
    // The first line is the folder of the program that was started, not the folder of the caller.
    EXPECT_EQ(ScratchFolder::readFile(out),
              s_realFolder("/bin") + "\n[" + mountPath.str() + "]\n[--second]\n");

    // a program without a folder part is looked up in PATH and runs in the caller's folder
    const std::string out2 = scratch / "here.txt";
    ASSERT_TRUE(RunProgram("sh", {"-c", "pwd -P > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out2.c_str()}));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out2); }, 20000));
    EXPECT_EQ(ScratchFolder::readFile(out2), s_realFolder(std::filesystem::current_path()) + "\n");

    // A program that cannot be started and an empty name are both reported by the return value.
    EXPECT_FALSE(RunProgram((scratch / "no-such-program").c_str(), {}));
    EXPECT_FALSE(RunProgram("", {}));
}

TEST(ViewHelpers, ColourLuminance)
{
    EXPECT_EQ(setColorLuminance(0x808080, 1.0), 0xFFFFFFu);
    EXPECT_EQ(setColorLuminance(0x808080, 0.0), 0x000000u);
    EXPECT_EQ(setColorLuminance(0x808080, 1.7), 0xFFFFFFu); // clamped
    EXPECT_EQ(setColorLuminance(0x808080, -3.0), 0x000000u);
    // Pure red has a luminance of one half, so 0.25 darkens it: the red byte drops below 0xFF but
    // stays above zero.
    const COLORREF darkRed = setColorLuminance(0x0000FF, 0.25); // red in the low byte
    EXPECT_GT(darkRed & 0xFF, 0u);
    EXPECT_LT(darkRed & 0xFF, 0xFFu);
    EXPECT_EQ(darkRed & 0xFFFF00, 0u); // hue and saturation kept
    const COLORREF lighter = addColorLuminance(0x404040, 0.2);
    EXPECT_GT(lighter & 0xFF, 0x40u);
    EXPECT_EQ(addColorLuminance(0xFFFFFF, 0.5), 0xFFFFFFu);
    // The second argument lands in the upper 32 bits and the first in the lower, giving
    // 0x100000007. The constant is 64 bits wide because shifting a 32-bit one by 32 is undefined.
    EXPECT_EQ(CEnumerableExt(7u, 1u).getValue(), (1ull << 32) | 7u);
}

TEST(ViewHelpers, PathParts)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };
    // The last dot of the name starts the extension, so "report.final.pdf" gives "report.final"
    // and ".pdf". A leading dot belongs to the name, a final dot is an extension by itself, and a
    // dot in a folder, as in "/a.b/c", is ignored.
    const Case kCases[] = {
        {"/home/user/report.final.pdf", "/home/user/", "report.final", ".pdf"},
        {"/home/user/.bashrc", "/home/user/", ".bashrc", ""},
        {"/home/user/archive.", "/home/user/", "archive", "."},
        {"/home/user/", "/home/user/", "", ""},
        {"notes.txt", "", "notes", ".txt"},
        {"/a.b/c", "/a.b/", "c", ""},
        {"", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        CFilePathManipulator path(c.path);
        EXPECT_EQ(path.getFolder().str(), c.folder);
        EXPECT_EQ(path.getFileName().str(), c.name);
        EXPECT_EQ(path.getExtension().str(), c.extension);
        EXPECT_TRUE(path.getDrive().IsEmpty());
        CString folder, name;
        // Null is passed for the parts that are not wanted.
        path.split(nullptr, &folder, &name, nullptr);
        // Joining the parts must give the input back exactly, so no separator or dot may be lost
        // or doubled.
        EXPECT_EQ(folder.str() + name.str() + path.getExtension().str(), c.path);
    }
    ScratchFolder scratch;
    ScratchFolder::writeFile(scratch / "f.txt", "x");
    EXPECT_TRUE(CFilePathManipulator((scratch / "f.txt").c_str()).fileExists());
    // This asks about the folder that holds the file, not about the path itself, hence true for a
    // plain file.
    EXPECT_TRUE(CFilePathManipulator((scratch / "f.txt").c_str()).folderExists());
    EXPECT_FALSE(CFilePathManipulator((scratch / "gone/f.txt").c_str()).folderExists());
}

TEST(ViewHelpers, TextIsDrawnInsideItsRectangleInItsColour)
{
    ensureGuiApplication();
    QImage image(200, 40, QImage::Format_RGB32);
    // On a white ground each pixel that is not white was touched by the drawing.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        drawTextGdiplus(painter, CRect(10, 5, 90, 35), nullptr,
                        "/a/very/long/path/that/cannot/fit/into/eighty/pixels/at/all.txt", 0x441217);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++(x >= 10 && x < 90 && y >= 5 && y < 35 ? inside : outside);
    // Guards the next check, which a blank image would also pass.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0); // cut with an ellipsis, never drawn past the rectangle
}
