// SHFileOperationA: permanent delete after our confirmation (links removed, never
// followed; nothing outside touched; any path length; mount points refused),
// partial failures reported with the first path, copy and move into a folder.
#include "RecordingMessageBoxes.h"
#include "ShellTestSupport.h"

#include <MessageBoxService.h>
#include <shell/FileOperation.h>
#include <shell/FileTree.h>
#include <shell/ShellUi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat looks at the link itself, so a dangling link still counts as existing. Any error reads as
// missing, including a path over PATH_MAX, so very long paths have to be checked through a
// descriptor instead.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Records the confirmation asked and answers as told; restores the standard one after.
class CRecordingConfirmer {
public:
    // The lambda stores this, so the object has to stay in place while it is installed. It keeps
    // each question in the order asked and gives the same answer to all of them.
    explicit CRecordingConfirmer(bool answer)
    {
        m_previous = KvSetDeleteConfirmer([this, answer](const CDeleteConfirmation& q) {
            m_questions.push_back(q);
            return answer;
        });
    }
    // Puts back what was installed before, so nested confirmers unwind correctly when they are
    // destroyed in reverse order.
    ~CRecordingConfirmer() { KvSetDeleteConfirmer(m_previous); }
    const std::vector<CDeleteConfirmation>& questions() const { return m_questions; }

private:
    KvDeleteConfirmer m_previous;
    std::vector<CDeleteConfirmation> m_questions;
};

// pFrom merely points into from, so the string has to live until the call returns. Flags of 0
// bring up the confirmation, and without FOF_NOERRORUI a failure shows a message box, so tests
// that expect one install CRecordingMessageBoxes first.
int deletePaths(const std::vector<std::string>& paths, FILEOP_FLAGS flags, BOOL* aborted = nullptr)
{
    const std::string from = KvPathList(paths);
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = flags;
    const int result = SHFileOperationA(&op);
    if (aborted)
        *aborted = op.fAnyOperationsAborted;
    return result;
}

TEST(ShellFileOperationTest, ConfirmedDeleteRemovesTheLinkNotWhatItPointsAt)
{
    ScratchFolder scratch;
    // Lies beside the folder to delete and is reachable from it through two links, one to the
    // folder and one to a file in it. A walk that followed either of them would destroy keep.txt.
    const std::string outside = scratch / "outside";
    const std::string doomed = scratch / "doomed";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    ScratchFolder::writeFile(outside + "/keep.txt", "keep");
    ASSERT_EQ(::mkdir(doomed.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((doomed + "/sub").c_str(), 0755), 0);
    ScratchFolder::writeFile(doomed + "/sub/file", "x");
    ASSERT_EQ(::symlink(outside.c_str(), (doomed + "/link-to-outside").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (doomed + "/sub/link-to-file").c_str()), 0);
    // a read-only folder inside is opened up before it is emptied
    ASSERT_EQ(::mkdir((doomed + "/locked").c_str(), 0755), 0);
    ScratchFolder::writeFile(doomed + "/locked/inner", "x");
    // Mode 0500 has no write bit, so inner cannot be unlinked by an ordinary user until the walk
    // changes the mode of its folder.
    ASSERT_EQ(::chmod((doomed + "/locked").c_str(), 0500), 0);

    CRecordingConfirmer confirmer(true);
    EXPECT_EQ(deletePaths({doomed}, 0), 0);
    EXPECT_FALSE(exists(doomed));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_EQ(ScratchFolder::readFile(outside + "/keep.txt"), "keep");

    // the question names the full path and says the folder goes with everything in it
    ASSERT_EQ(confirmer.questions().size(), 1u);
    const CDeleteConfirmation& q = confirmer.questions().front();
    EXPECT_TRUE(q.hasFolder);
    // The quotes are part of the search, so a message with a shortened path would not match.
    EXPECT_NE(q.text.find("\"" + doomed + "\""), std::string::npos) << q.text;
    EXPECT_NE(q.text.find("with everything in it"), std::string::npos) << q.text;
}

TEST(ShellFileOperationTest, RefusedConfirmationChangesNothing)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ScratchFolder::writeFile(folder + "/a", "a");
    ScratchFolder::writeFile(scratch / "file", "f");
    CRecordingConfirmer confirmer(false);
    BOOL aborted = FALSE;
    // A refusal shows twice: as the return code and in fAnyOperationsAborted, which callers of the
    // Windows function may check instead.
    EXPECT_EQ(deletePaths({folder, scratch / "file"}, 0, &aborted), int(ERROR_CANCELLED));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(exists(folder + "/a"));
    EXPECT_TRUE(exists(scratch / "file"));
    // One question covers the whole list; asking per path could leave the first deleted and the
    // second refused.
    ASSERT_EQ(confirmer.questions().size(), 1u);
    EXPECT_EQ(confirmer.questions().front().paths.size(), 2u);
    EXPECT_NE(confirmer.questions().front().text.find(scratch / "file"), std::string::npos);
}

TEST(ShellFileOperationTest, MountPointsAreNeverDeleted)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    ScratchFolder::writeFile(volumes.stick() + "/photo.jpg", "x");
    CRecordingConfirmer confirmer(true);
    CRecordingMessageBoxes boxes;
    // The trailing slash must not hide a mount point from the check, and "/" is the one that
    // exists on every system.
    for (const std::string& root : {volumes.stick(), volumes.stick() + "/", std::string("/")}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(deletePaths({root}, FOF_NOCONFIRMATION), int(ERROR_ACCESS_DENIED));
    }
    // The refusal has to come before the walk starts; otherwise the root would survive but what it
    // holds would be gone.
    EXPECT_TRUE(exists(volumes.stick() + "/photo.jpg"));
    EXPECT_TRUE(confirmer.questions().empty());
    // Three roots, three refusals, one message box for each.
    EXPECT_EQ(boxes.size(), 3u);
}

TEST(ShellFileOperationTest, PathLongerThan4000BytesIsDeletedExactly)
{
    ScratchFolder scratch;
    // build the deep folder through descriptors: the path itself is longer than PATH_MAX
    const std::string part(200, 'd');
    std::string deep = scratch / "top";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    CUniqueFd fd(::open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (deep.size() < 4300) {
        // Made relative to the open parent, since mkdir with the full path would fail with
        // ENAMETOOLONG once it passes PATH_MAX.
        ASSERT_EQ(::mkdirat(fd.get(), part.c_str(), 0755), 0);
        // openat is an argument, so it runs with the old descriptor before reset() replaces it.
        fd.reset(::openat(fd.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        deep += "/" + part;
    }
    // The unnamed descriptor closes at the end of the statement and leaves an empty file behind.
    CUniqueFd(::openat(fd.get(), "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::mkdirat(fd.get(), "sibling", 0755), 0);
    ASSERT_GT(deep.size(), 4000u);

    // deleting the deepest folder removes exactly it: its parent and the rest stay
    const std::string target = deep;
    EXPECT_EQ(deletePaths({target}, FOF_NOCONFIRMATION), 0);
    const std::string parent = target.substr(0, target.rfind('/'));
    // The parent is too long for a plain open() as well: at least 4300 - 201 = 4099 bytes, against
    // a PATH_MAX of 4096.
    CUniqueFd parentFd = KvOpenFolderPath(parent);
    ASSERT_TRUE(parentFd);
    struct stat st {};
    // Looks the name up inside the open parent, so the failure means that the entry is gone and
    // not that the path was too long.
    EXPECT_NE(::fstatat(parentFd.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
    // and the whole deep tree goes through the same walk
    EXPECT_EQ(deletePaths({scratch / "top"}, FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(exists(scratch / "top"));
}

TEST(ShellFileOperationTest, PartialFailureNamesTheFirstPathThatFailed)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ScratchFolder::writeFile(folder + "/free", "x");
    const std::string stuck = folder + "/stuck";
    ScratchFolder::writeFile(stuck, "x");
    // an immutable file cannot be unlinked, even by root
    CUniqueFd fd(::open(stuck.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    // Not every file system keeps inode flags, and setting the immutable one takes a privilege, so
    // the test skips itself where either is lacking.
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) {
        GTEST_SKIP() << "the file system has no inode flags";
    }
    const int withImmutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(fd.get(), FS_IOC_SETFLAGS, &withImmutable) != 0) {
        GTEST_SKIP() << "files cannot be made immutable here";
    }
    CRecordingMessageBoxes boxes;
    // The flag is cleared right after this call and before any check, so that a failing ASSERT
    // cannot leave a file behind that the cleanup is unable to delete.
    const int result = deletePaths({folder}, FOF_NOCONFIRMATION);
    ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags); // let the scratch folder go
    EXPECT_EQ(result, int(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(exists(folder + "/free")) << "what could go, went";
    EXPECT_TRUE(exists(stuck));
    // One message for the whole operation, naming the file that was stuck and not the folder that
    // was asked for.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().text.find("\"" + stuck + "\""), std::string::npos) << boxes.front().text;

    // With the flag gone the same folder can be removed, which shows that the first attempt left
    // it in a state a retry can finish.
    const CFileTreeResult direct = KvRemoveTree(folder);
    EXPECT_TRUE(direct.isOk()) << direct.failedPath;
}

TEST(ShellFileOperationTest, CopyAndMoveIntoAFolder)
{
    ScratchFolder scratch;
    const std::string source = scratch / "source";
    const std::string target = scratch / "target";
    ASSERT_EQ(::mkdir(source.c_str(), 0750), 0);
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    ScratchFolder::writeFile(source + "/a.txt", "alpha");
    ASSERT_EQ(::symlink("/etc", (source + "/link").c_str()), 0);
    // Opening a FIFO to read it would block until a writer came, so the copy has to create a new
    // FIFO instead of reading this one.
    ASSERT_EQ(::mkfifo((source + "/fifo").c_str(), 0600), 0);
    // Occupies the name that the copy would take, so the first attempt collides and the later ones
    // have to find another.
    ScratchFolder::writeFile(target + "/source", "a file in the way");

    const std::string from = KvPathList({source});
    const std::string to = KvPathList({target});
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    // No message box recorder is installed in this test, so the expected failures must stay
    // silent.
    op.fFlags = FOF_NOERRORUI;
    EXPECT_EQ(SHFileOperationA(&op), int(ERROR_ALREADY_EXISTS)) << "nothing is overwritten";
    op.fFlags = FOF_RENAMEONCOLLISION;
    ASSERT_EQ(SHFileOperationA(&op), 0);
    const std::string copy = target + "/source (2)";
    EXPECT_EQ(ScratchFolder::readFile(copy + "/a.txt"), "alpha");
    char link[64] = {};
    ASSERT_GT(::readlink((copy + "/link").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "/etc"); // the link itself, not /etc
    // Mode 0750 differs from the usual 0755, so a folder made with default permissions would be
    // noticed.
    EXPECT_EQ(ScratchFolder::modeOf(copy), mode_t(0750));
    struct stat st {};
    ASSERT_EQ(::lstat((copy + "/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // a folder into its own subtree is refused
    const std::string into = KvPathList({source + "/"});
    const std::string self = KvPathList({source});
    op.pFrom = self.c_str();
    op.pTo = into.c_str();
    op.fFlags = FOF_NOERRORUI;
    // op still says FO_COPY. The target is the source itself spelt with a trailing slash, so the
    // check must not rely on the two strings being equal. Without it the walk would keep finding
    // its own copies.
    EXPECT_EQ(SHFileOperationA(&op), int(ERROR_INVALID_PARAMETER));

    op.wFunc = FO_MOVE;
    // Both pointers still refer to the strings of the refused copy, so they are set back before op
    // is used again.
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_RENAMEONCOLLISION;
    ASSERT_EQ(SHFileOperationA(&op), 0);
    EXPECT_FALSE(exists(source));
    // "source" is the file in the way and "source (2)" the earlier copy, so the move takes the
    // next free number.
    EXPECT_EQ(ScratchFolder::readFile(target + "/source (3)/a.txt"), "alpha");
}

// With an application object present the call must still return only when the work is done: the
// checks read the results straight after it.
TEST(ShellFileOperationTest, WorkRunsBesideTheEventLoopWithAGuiApplication)
{
    kvEnsureShellTestApplication();
    ScratchFolder scratch;
    const std::string folder = scratch / "many";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (int i = 0; i < 200; ++i)
        ScratchFolder::writeFile(folder + "/f" + std::to_string(i), "x");
    ::mkdir((scratch / "copies").c_str(), 0755);
    const std::string from = KvPathList({folder});
    const std::string to = KvPathList({scratch / "copies"});
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    ASSERT_EQ(SHFileOperationA(&op), 0);
    EXPECT_EQ(ScratchFolder::readFile(scratch / "copies/many/f199"), "x");
    // Two separate trees in one operation: the original and the folder that holds its copy.
    EXPECT_EQ(deletePaths({folder, scratch / "copies"}, FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(exists(folder));
    EXPECT_FALSE(exists(scratch / "copies"));
}

TEST(ShellFileOperationTest, CancelledWalksStopAndLeaveNoHalfCopy)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ScratchFolder::writeFile(folder + "/a", "a");
    ::mkdir((scratch / "target").c_str(), 0755);
    // Set before the walks start, so each must notice it at its first check and change nothing.
    const std::atomic<bool> cancelled{true};
    // The arguments are the source, the folder to copy into and the name to use there.
    EXPECT_EQ(KvCopyTree(folder, scratch / "target", "folder", &cancelled).error, ERROR_CANCELLED);
    EXPECT_FALSE(exists(scratch / "target/folder"));
    EXPECT_EQ(KvRemoveTree(folder, &cancelled).error, ERROR_CANCELLED);
    EXPECT_TRUE(exists(folder + "/a"));
    // a name in the way is never removed on the way out of a cancelled copy
    ScratchFolder::writeFile(scratch / "target/folder", "mine");
    // The source is called "folder" too, so cleaning up by name alone would remove the user's
    // file. A cancelled copy may remove just what it created itself.
    EXPECT_EQ(KvCopyTree(folder, scratch / "target", "folder", &cancelled).error, ERROR_CANCELLED);
    EXPECT_EQ(ScratchFolder::readFile(scratch / "target/folder"), "mine");
}

} // namespace
