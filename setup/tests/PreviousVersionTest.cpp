// Removal of a previous version at the plug-in's start (AdvancedEntry), with
// stub uninstallers in the test's folders: a working one runs and the
// installation goes on; one that leaves its value behind stops the
// installation (the host program ends with 1 after the warning); a missing
// one with a ".bak" beside it never runs the ".bak"; the "Directory" of a
// broken installation is removed only as far as it is the product's.
#include "SetupTestSupport.h"

#include <CString.h>

namespace {

// Plants a previous version's registry values under this key, lets the plug-in's start deal with
// them, then compares the registry, the folders, the message boxes and the install log with what
// is expected. The values and the stub's mode have to be in place before the entry runs. Tests in
// which the installation goes on use the in-process host and expect 1 from advancedEntry(). The
// two in which it stops start the host program as a child, to read its exit code and the boxes it
// prints.
constexpr const char* kProductKey = "SOFTWARE\\Velmora\\Korvane";

class PreviousVersionTest : public SetupTest {
protected:
    // An empty directory writes no "Directory" value, but does not delete one set by an earlier
    // call. Strings are stored without their terminating null, because setMachineString passes
    // value.size().
    void previousVersion(const std::string& uninstaller, const std::string& directory = {})
    {
        setMachineString(kProductKey, "Uninstaller", uninstaller);
        if (!directory.empty())
            setMachineString(kProductKey, "Directory", directory);
    }
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    // Any lstat error reads as "not there".
    static bool exists(const std::string& path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }
};

} // namespace

TEST_F(PreviousVersionTest, WorkingUninstallerRunsAndTheInstallationGoesOn)
{
    // The blank in the file name matters: a command line split at blanks would look for
    // "old/Korvane" and fail.
    const std::string uninstaller = m_scratch / "old/Korvane Uninstaller";
    placeStub(uninstaller);
    previousVersion(uninstaller);
    // The mode travels in the environment because the uninstaller gets no arguments that could
    // carry it.
    setEnv("KV_SETUP_STUB", "uninstall-clean");
    host();
    EXPECT_EQ(m_host->advancedEntry(), 1);
    EXPECT_EQ(record(), "uninstall-clean\n"); // its path alone: no arguments, no shell
    EXPECT_FALSE(machineValueExists(kProductKey, "Uninstaller"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(installLog().find("Check uninstaller path valid: \"" + uninstaller + "\"..."), std::string::npos);
}

TEST_F(PreviousVersionTest, UninstallerThatLeavesItsValueStopsTheInstallation)
{
    const std::string uninstaller = m_scratch / "old/uninstall";
    placeStub(uninstaller);
    previousVersion(uninstaller);
    setEnv("KV_SETUP_STUB", "uninstall-leave");
    // In a child process the boxes arrive as "box: " lines on standard output, not in m_boxes. A
    // host that could not be started would give -1, so 1 proves that it ran and refused.
    const CProgramRun run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--run"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("box: Korvane: You must uninstall previous version of Korvane before installing the new "
                              "one."),
              std::string::npos)
        << run.output << run.errors;
    EXPECT_EQ(run.output.find("flag:"), std::string::npos); // nothing ran after the refusal
    EXPECT_EQ(record(), "uninstall-leave\n");
}

TEST_F(PreviousVersionTest, MissingUninstallerNeverRunsItsBakAndRemovesTheMarkedFolder)
{
    const std::string folder = m_scratch / "opt/korvane";
    const std::string uninstaller = folder + "/uninstall";
    // Only the ".bak" exists, and it is a runnable stub: had it been started, it would have left a
    // line in the record.
    placeStub(uninstaller + ".bak");
    ScratchFolder::writeFile(folder + "/.korvane-product", "");
    std::filesystem::create_directories(folder + "/Paneron");
    ScratchFolder::writeFile(folder + "/Paneron/Paneron.so", "x");
    // A read-only file must not stop the removal of the folder.
    ScratchFolder::writeFile(folder + "/readonly.txt", "x");
    ::chmod((folder + "/readonly.txt").c_str(), 0400);
    const std::string outside = m_scratch / "outside";
    std::filesystem::create_directories(outside);
    ScratchFolder::writeFile(outside + "/keep.txt", "kept");
    std::filesystem::create_directory_symlink(outside, folder + "/link");
    previousVersion(uninstaller, folder);
    setEnv("KV_SETUP_STUB", "uninstall-clean");
    host();
    EXPECT_EQ(m_host->advancedEntry(), 1);
    EXPECT_EQ(record(), ""); // the ".bak" did not run
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(ScratchFolder::readFile(outside + "/keep.txt"), "kept"); // the link was removed, not followed
    EXPECT_FALSE(machineValueExists(kProductKey, "Uninstaller"));
    EXPECT_FALSE(machineValueExists(kProductKey, "Directory"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(installLog().find("Found uninstaller file .bak: it is not run"), std::string::npos);
}

TEST_F(PreviousVersionTest, SharedDirectoryIsRefusedAndKeepsEverything)
{
    // "Directory" names a folder that is not the product's: nothing in it is removed
    const std::string shared = m_scratch / "shared";
    std::filesystem::create_directories(shared + "/sub");
    ScratchFolder::writeFile(shared + "/theirs.txt", "theirs");
    ScratchFolder::writeFile(shared + "/sub/more.txt", "more");
    // "gone/uninstall" is never created, so the missing uninstaller leads on to the "Directory"
    // value. The later tests with this path rely on the same.
    previousVersion(m_scratch / "gone/uninstall", shared);
    host();
    // Refusing the folder does not stop the installation, and the stale "Uninstaller" value still
    // goes.
    EXPECT_EQ(m_host->advancedEntry(), 1);
    EXPECT_EQ(ScratchFolder::readFile(shared + "/theirs.txt"), "theirs");
    EXPECT_EQ(ScratchFolder::readFile(shared + "/sub/more.txt"), "more");
    EXPECT_FALSE(machineValueExists(kProductKey, "Uninstaller"));
    EXPECT_NE(installLog().find("refused: neither the product's manifest nor its marker is there"), std::string::npos);
}

TEST_F(PreviousVersionTest, ProtectedFoldersAreRefusedEvenWithTheMarker)
{
    const std::string home = m_scratch / "home";
    // With the marker present, the refusal has to come from which folder this is.
    ScratchFolder::writeFile(home + "/.korvane-product", "");
    ScratchFolder::writeFile(home + "/mine.txt", "mine");
    const std::string linked = m_scratch / "linked";
    std::filesystem::create_directories(m_scratch / "real");
    // The marker can be reached through "linked", so a check that merely followed the link would
    // accept the folder.
    ScratchFolder::writeFile(m_scratch / "real/.korvane-product", "");
    std::filesystem::create_directory_symlink(m_scratch / "real", linked);
    for (const std::string& directory : {home, std::string(m_scratch / "data"), m_scratch.path(), linked}) {
        SCOPED_TRACE(directory);
        // Written again on each pass, since a run with a missing uninstaller removes the value.
        previousVersion(m_scratch / "gone/uninstall", directory);
        host();
        EXPECT_EQ(m_host->advancedEntry(), 1);
    }
    EXPECT_EQ(ScratchFolder::readFile(home + "/mine.txt"), "mine");
    EXPECT_TRUE(exists(m_scratch / "real/.korvane-product"));
    EXPECT_TRUE(exists(m_scratch / "data"));
}

TEST_F(PreviousVersionTest, ManifestFolderLosesOnlyTheListedFiles)
{
    const std::string folder = m_scratch / "opt/kv";
    std::filesystem::create_directories(folder + "/Paneron");
    std::filesystem::create_directories(folder + "/user");
    // After the header line come paths relative to the folder. "link/keep.txt" leads through a
    // link to the outside, and "missing.so" names a file that is not there, which must not keep
    // the others from being removed.
    ScratchFolder::writeFile(folder + "/Korvane.manifest",
                             "# Korvane install manifest\nKorvane\nPaneron/Paneron.so\nlink/keep.txt\nmissing.so\n");
    ScratchFolder::writeFile(folder + "/Korvane", "program");
    ScratchFolder::writeFile(folder + "/Paneron/Paneron.so", "module");
    ScratchFolder::writeFile(folder + "/user/notes.txt", "the user's own");
    const std::string outside = m_scratch / "outside";
    std::filesystem::create_directories(outside);
    ScratchFolder::writeFile(outside + "/keep.txt", "kept");
    std::filesystem::create_directory_symlink(outside, folder + "/link");
    previousVersion(m_scratch / "gone/uninstall", folder);
    host();
    EXPECT_EQ(m_host->advancedEntry(), 1);
    EXPECT_FALSE(exists(folder + "/Korvane"));
    EXPECT_FALSE(exists(folder + "/Paneron")); // left empty, so removed
    // The manifest does not list itself, yet it goes too.
    EXPECT_FALSE(exists(folder + "/Korvane.manifest"));
    EXPECT_EQ(ScratchFolder::readFile(folder + "/user/notes.txt"), "the user's own");
    EXPECT_EQ(ScratchFolder::readFile(outside + "/keep.txt"), "kept"); // not reached through the link
}

TEST_F(PreviousVersionTest, ManifestsThatAreNotOursAreRefused)
{
    struct Case {
        const char* text;
        // Whether the manifest is accepted, seen from outside by the manifest itself being
        // removed.
        bool isOurs;
    };
    // Accepted: a "\r\n" line end, a blank last line, and a header with no entries. Refused: "..",
    // an absolute path, an empty component as in "a//b", a leading "./", and text without the
    // header line.
    const Case cases[] = {
        {"# Korvane install manifest\nKorvane\r\nPaneron/Paneron.so\n\n", true},
        {"# Korvane install manifest\n", true},
        {"# Korvane install manifest\n../etc/passwd\n", false},
        {"# Korvane install manifest\n/etc/passwd\n", false},
        {"# Korvane install manifest\na//b\n", false},
        {"# Korvane install manifest\n./a\n", false},
        {"Korvane\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string folder = m_scratch / "opt/m";
        std::filesystem::create_directories(folder);
        ScratchFolder::writeFile(folder + "/Korvane.manifest", c.text);
        // Never listed, so it has to survive accepted and refused manifests alike.
        ScratchFolder::writeFile(folder + "/other", "x");
        previousVersion(m_scratch / "gone/uninstall", folder);
        host();
        EXPECT_EQ(m_host->advancedEntry(), 1);
        EXPECT_EQ(exists(folder + "/Korvane.manifest"), !c.isOurs);
        EXPECT_TRUE(exists(folder + "/other"));
        // A refused manifest and "other" stay behind, so the folder is cleared for the next case.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(PreviousVersionTest, UninstallerThatCannotStartIsReported)
{
    const std::string uninstaller = m_scratch / "old/uninstall";
    std::filesystem::create_directories(m_scratch / "old");
    // The file exists but has no execute permission, so starting it fails; this is a different
    // path from a missing uninstaller.
    ScratchFolder::writeFile(uninstaller, "not a program");
    ::chmod(uninstaller.c_str(), 0600);
    previousVersion(uninstaller);
    const CProgramRun run = runProgram({KV_SETUP_HOST, "--plug-in", KV_ORSOLO, "--run"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("box: Free Korvane: Failed to run Free Korvane uninstaller."), std::string::npos)
        << run.output;
    // The failed start leaves the old version registered, so the refusal box follows as well.
    EXPECT_NE(run.output.find("box: Korvane: You must uninstall"), std::string::npos);
}
