/*
 * Checks how well-known folders are found on Linux from the environment, the XDG user folder file
 * and the running program's own location. A fixture points HOME, TMPDIR and the XDG variables into
 * a scratch folder, and single tests override some of them or create the folders and files they
 * need. The runtime folder gets the closest look: it is created on demand and refused when its
 * mode, kind or owner is wrong.
 */
#include <KnownFolders.h>
#include <Win32Error.h>

#include "ScratchFolder.h"

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Resolves links so that paths reached in different ways compare equal. Returns an empty string
// when the path cannot be resolved.
std::string realPathOf(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

class KnownFoldersTest : public testing::Test {
protected:
    // Has to be the first member: the variables below are built from its path, and members are
    // initialised in the order of their declaration.
    ScratchFolder m_dir;
    ScopedEnv m_home{"HOME", m_dir / "home"};
    ScopedEnv m_data{"XDG_DATA_HOME", m_dir / "data"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir / "config"};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir / "run"};
    ScopedEnv m_tmp{"TMPDIR", m_dir / "tmp"};
    ScopedEnv m_common{"KORVANE_COMMON_DATA", ""};
};

TEST_F(KnownFoldersTest, FolderTableFollowsTheEnvironment)
{
    struct Case {
        KnownFolder folder;
        std::string want;
    };
    // The test creates none of these folders, so the lookup has to build the paths without asking
    // for them to exist.
    const Case cases[] = {
        {KnownFolder::LocalAppData, m_dir / "data"},
        {KnownFolder::RoamingAppData, m_dir / "config"},
        {KnownFolder::CommonAppData, m_dir / "data"},
        {KnownFolder::Temp, m_dir / "tmp"},
        {KnownFolder::StartMenuPrograms, m_dir / "data/applications"},
        {KnownFolder::Startup, m_dir / "config/autostart"},
    };
    for (const Case& c : cases) {
        // Names the table row by its enum value when a check fails.
        SCOPED_TRACE(int(c.folder));
        EXPECT_EQ(knownFolderPath(c.folder), c.want);
    }
}

TEST_F(KnownFoldersTest, FallbacksWhenVariablesAreUnusable)
{
    // empty and relative XDG values are ignored; a trailing slash is dropped
    ScopedEnv data("XDG_DATA_HOME", "");
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv tmp("TMPDIR", "");
    ScopedEnv common("KORVANE_COMMON_DATA", "/var/lib/korvane/");
    EXPECT_EQ(knownFolderPath(KnownFolder::LocalAppData), m_dir / "home/.local/share");
    EXPECT_EQ(knownFolderPath(KnownFolder::RoamingAppData), m_dir / "home/.config");
    // Built on the configuration folder, so it follows that folder's fallback.
    EXPECT_EQ(knownFolderPath(KnownFolder::Startup), m_dir / "home/.config/autostart");
    EXPECT_EQ(knownFolderPath(KnownFolder::Temp), "/tmp");
    EXPECT_EQ(knownFolderPath(KnownFolder::CommonAppData), "/var/lib/korvane");
    EXPECT_EQ(homeFolder(), m_dir / "home");
}

TEST_F(KnownFoldersTest, UserFoldersComeFromTheXdgUserDirs)
{
    ::mkdir((m_dir / "config").c_str(), 0700);
    // The lookup reads this file from the configuration folder and replaces $HOME with the
    // fixture's home folder.
    ScratchFolder::writeFile(m_dir / "config/user-dirs.dirs",
                             "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    EXPECT_EQ(knownFolderPath(KnownFolder::Documents), m_dir / "home/Papers");
    EXPECT_EQ(knownFolderPath(KnownFolder::Music), m_dir / "home/Tunes");
    // The file has no entry for the desktop, so the default name under the home folder is used.
    EXPECT_EQ(knownFolderPath(KnownFolder::Desktop), m_dir / "home/Desktop");
}

TEST_F(KnownFoldersTest, ProgramAndLibraryFolders)
{
    // The link /proc/self/exe leads to the running program; cutting at the last slash leaves its
    // folder, so /a/bin/t would give /a/bin.
    EXPECT_EQ(knownFolderPath(KnownFolder::Program), realPathOf("/proc/self/exe").substr(0, realPathOf("/proc/self/exe").rfind('/')));
    // An address inside a library is enough to find its file, and here it is that of a function
    // the library defines.
    EXPECT_EQ(libraryFolderOf(reinterpret_cast<const void*>(&knownFolderPath)), realPathOf(KV_TEST_BIN_DIR));
    EXPECT_EQ(libraryFolderOf(nullptr), "");
}

TEST_F(KnownFoldersTest, RuntimeFolderIsPrivate)
{
    ::mkdir((m_dir / "run").c_str(), 0700);
    // The parent folder was just made, and this call creates the subfolder in it.
    const auto folder = runtimeFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, m_dir / "run/Korvane");
    EXPECT_EQ(ScratchFolder::modeOf(*folder), 0700u);
    EXPECT_EQ(runtimeFolder(), folder) << "a second call accepts the folder it made";

    ::chmod(folder->c_str(), 0755);
    // A folder with the wrong mode is refused, not repaired, and the reason is left in the last
    // error.
    EXPECT_FALSE(runtimeFolder().has_value()) << "open to others";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    ::rmdir(folder->c_str());
    ::mkdir((m_dir / "elsewhere").c_str(), 0700);
    // The link's target is a private folder of the same user, so only the link itself can be the
    // reason for refusing.
    ASSERT_EQ(::symlink((m_dir / "elsewhere").c_str(), folder->c_str()), 0);
    EXPECT_FALSE(runtimeFolder().has_value()) << "a link planted in its place";

    ::unlink(folder->c_str());
    ScratchFolder::writeFile(*folder, "");
    EXPECT_FALSE(runtimeFolder().has_value()) << "a file in its place";

    // Only root may give a folder to another user, so this part is left out for ordinary users.
    if (::geteuid() == 0) {
        ::unlink(folder->c_str());
        ::mkdir(folder->c_str(), 0700);
        ASSERT_EQ(::chown(folder->c_str(), 65534, 65534), 0);
        EXPECT_FALSE(runtimeFolder().has_value()) << "owned by someone else";
    }
}

TEST_F(KnownFoldersTest, RuntimeFolderFallsBackToTmp)
{
    // XDG_RUNTIME_DIR names no folder (m_dir/run is not made here)
    const auto folder = runtimeFolder();
    ASSERT_TRUE(folder.has_value());
    // The fallback is /tmp itself, although the fixture's TMPDIR names another folder. The user's
    // number in the name keeps different users apart.
    EXPECT_EQ(*folder, "/tmp/korvane-" + std::to_string(::getuid()));
}

} // namespace
