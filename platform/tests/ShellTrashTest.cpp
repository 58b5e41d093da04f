// Deleting with undo into the freedesktop Trash, the .trashinfo reader, and the
// recycle-bin count and empty over it.
#include "ShellTestSupport.h"

#include <shell/FileOperation.h>
#include <shell/ShellUi.h>
#include <shell/Trash.h>
#include <shell/TrashProbe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own scratch folder, with XDG_DATA_HOME pointing inside it, so the home trash
// is "home/Trash" there and the user's real one stays untouched. The tests trash files through
// KvMoveToTrash or the SH functions, then read the resulting files and info texts straight from
// disk. Member order matters: the folder is built first and destroyed last, after the environment
// variable and the volume table have been put back.
class ShellTrashTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_scratch already exists when its path is used
    // here. Only "home" is made; the first delete has to create "Trash" with its "files" and
    // "info" folders.
    ShellTrashTest() : m_dataHome("XDG_DATA_HOME", m_scratch / "home") { ::mkdir((m_scratch / "home").c_str(), 0700); }
    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
    ScopedEnv m_dataHome;
};

TEST_F(ShellTrashTest, HomeTrashKeepsNameAndInfo)
{
    const std::string file = m_scratch / "a b%.txt";
    ScratchFolder::writeFile(file, "first");
    ASSERT_TRUE(KvMoveToTrash(file).isOk());
    // The same path is used again, so the second delete meets a name already taken in the trash
    // and must not overwrite the first item.
    ScratchFolder::writeFile(file, "second");
    ASSERT_TRUE(KvMoveToTrash(file).isOk());
    const std::string trash = m_scratch / "home/Trash";
    EXPECT_EQ(ScratchFolder::readFile(trash + "/files/a b%.txt"), "first");
    // The number goes before the extension, and the info file carries the same numbered name,
    // while its Path still gives the original one.
    EXPECT_EQ(ScratchFolder::readFile(trash + "/files/a b% (2).txt"), "second");
    const auto info = KvParseTrashInfo(ScratchFolder::readFile(trash + "/info/a b% (2).txt.trashinfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, file);
    // A date such as 2024-01-02T03:04:05 has 10 + 1 + 8 = 19 characters, with no zone or fraction.
    EXPECT_EQ(info->deletionDate.size(), 19u);
    // Comparing the position with the header's length, 13, proves that Path is the very next line.
    // The space becomes %20 and the percent sign %25, while slashes stay as they are.
    EXPECT_EQ(ScratchFolder::readFile(trash + "/info/a b%.txt.trashinfo").find("Path=" + m_scratch.path() + "/a%20b%25.txt"),
              std::string("[Trash Info]\n").size());
    EXPECT_EQ(ScratchFolder::modeOf(trash), mode_t(0700));
}

TEST_F(ShellTrashTest, MissingDataFolderIsMade)
{
    // This overrides the fixture's value for one test and is undone first, so the two settings
    // unwind in order. None of the three folders exists yet.
    ScopedEnv fresh("XDG_DATA_HOME", m_scratch / "not/yet/there");
    ScratchFolder::writeFile(m_scratch / "f", "x");
    ASSERT_TRUE(KvMoveToTrash(m_scratch / "f").isOk());
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "not/yet/there/Trash/files/f"), "x");
    // the trash is never put into itself
    EXPECT_EQ(KvMoveToTrash(m_scratch / "not/yet/there/Trash").error, ERROR_ACCESS_DENIED);
}

TEST_F(ShellTrashTest, OtherVolumesUseTheirOwnTrash)
{
    const std::string file = m_volumes.data() + "/dir/photo.jpg";
    ::mkdir((m_volumes.data() + "/dir").c_str(), 0755);
    ScratchFolder::writeFile(file, "x");
    const std::string trash = m_volumes.data() + "/.Trash-" + std::to_string(::geteuid());
    EXPECT_EQ(KvTrashFolderFor(file), trash);
    ASSERT_TRUE(KvMoveToTrash(file).isOk());
    EXPECT_EQ(ScratchFolder::readFile(trash + "/files/photo.jpg"), "x");
    // the path is kept relative to the volume's top
    EXPECT_EQ(KvParseTrashInfo(ScratchFolder::readFile(trash + "/info/photo.jpg.trashinfo"))->path, "dir/photo.jpg");
}

TEST_F(ShellTrashTest, DeleteWithUndoAsksNothing)
{
    ::mkdir((m_scratch / "folder").c_str(), 0755);
    ScratchFolder::writeFile(m_scratch / "folder/inner", "x");
    // The confirmer answers no, so a delete that did ask would both raise the counter and leave
    // the folder in place.
    int asked = 0;
    auto previous = KvSetDeleteConfirmer([&](const CDeleteConfirmation&) {
        ++asked;
        return false;
    });
    // pFrom is a list of paths ended by an extra null, not a plain string. The list needs a name
    // because op.pFrom points into it during the call.
    const std::string from = KvPathList({m_scratch / "folder"});
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO;
    EXPECT_EQ(SHFileOperationA(&op), 0);
    // The lambda refers to the local counter, so it must be uninstalled before the test returns.
    KvSetDeleteConfirmer(previous);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "home/Trash/files/folder/inner"), "x");
}

TEST_F(ShellTrashTest, RecycleBinCountsAndEmpties)
{
    // The first field is the structure's size, which the caller has to fill in. Starting the
    // counts at -1 shows that the zero below was really written.
    SHQUERYRBINFO info{sizeof info, -1, -1};
    ASSERT_EQ(SHQueryRecycleBinA(nullptr, &info), S_OK);
    EXPECT_EQ(info.i64NumItems, 0);
    ScratchFolder::writeFile(m_scratch / "one", "12345");
    ::mkdir((m_scratch / "two").c_str(), 0755);
    ScratchFolder::writeFile(m_scratch / "two/x", "123");
    ScratchFolder::writeFile(m_volumes.data() + "/three", "1");
    for (const char* name : {"one", "two"})
        ASSERT_TRUE(KvMoveToTrash(m_scratch / name).isOk());
    ASSERT_TRUE(KvMoveToTrash(m_volumes.data() + "/three").isOk());
    // an info file without its item, and a broken one, are not items
    ScratchFolder::writeFile(m_scratch / "home/Trash/info/ghost.trashinfo", "[Trash Info]\nPath=/ghost\n");
    // This file has no usable info, so its one byte must stay out of the total; counted, it would
    // make 4 items and 10 bytes.
    ScratchFolder::writeFile(m_scratch / "home/Trash/files/broken", "x");
    ScratchFolder::writeFile(m_scratch / "home/Trash/info/broken.trashinfo", "not an info file");

    ASSERT_EQ(SHQueryRecycleBinA(nullptr, &info), S_OK);
    // A trashed folder is one item, whatever it contains, but its contents add to the size: 5 for
    // "one", 3 for "two/x" and 1 for "three" give 9.
    EXPECT_EQ(info.i64NumItems, 3);
    EXPECT_EQ(info.i64Size, 9);
    // A path narrows the query to the trash of that volume, where only "three" went.
    ASSERT_EQ(SHQueryRecycleBinA(m_volumes.data().c_str(), &info), S_OK);
    EXPECT_EQ(info.i64NumItems, 1);

    std::size_t askedPaths = 0;
    auto previous = KvSetDeleteConfirmer([&](const CDeleteConfirmation& q) {
        askedPaths = q.paths.size();
        return false;
    });
    // A refusal must come back as cancelled and leave everything in place, which the next query
    // checks.
    EXPECT_EQ(SHEmptyRecycleBinA(0, nullptr, 0), HRESULT_FROM_WIN32(ERROR_CANCELLED));
    KvSetDeleteConfirmer(previous);
    EXPECT_EQ(askedPaths, 3u);
    ASSERT_EQ(SHQueryRecycleBinA(nullptr, &info), S_OK);
    EXPECT_EQ(info.i64NumItems, 3);

    EXPECT_EQ(SHEmptyRecycleBinA(0, nullptr, SHERB_NOCONFIRMATION), S_OK);
    ASSERT_EQ(SHQueryRecycleBinA(nullptr, &info), S_OK);
    EXPECT_EQ(info.i64NumItems, 0);
    // "two" held a file, so emptying has to remove folders with their contents.
    EXPECT_EQ(ScratchFolder::modeOf(m_scratch / "home/Trash/files/two"), mode_t(-1));
}

TEST_F(ShellTrashTest, PlantedEntriesNeverHoldTheCount)
{
    ScratchFolder::writeFile(m_scratch / "kept", "12");
    ASSERT_TRUE(KvMoveToTrash(m_scratch / "kept").isOk());
    const std::string home = m_scratch / "home/Trash";
    const std::string info = "[Trash Info]\nPath=/x\n";
    // a FIFO named like an info file: opening it to read would wait for a writer for good
    const std::string fifo = home + "/info/pipe.trashinfo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The pipe and the link each get a matching item, so only the refusal of their info files can
    // keep them out of the count.
    ScratchFolder::writeFile(home + "/files/pipe", "x");
    // a link to an info file elsewhere is not read either
    ScratchFolder::writeFile(m_scratch / "elsewhere.trashinfo", info);
    ASSERT_EQ(::symlink((m_scratch / "elsewhere.trashinfo").c_str(), (home + "/info/linked.trashinfo").c_str()), 0);
    ScratchFolder::writeFile(home + "/files/linked", "x");
    // a trash of our name on a volume, made by another user who can write to its top
    const std::string planted = m_volumes.stick() + "/.Trash-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((planted + "/info").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((planted + "/files").c_str(), 0700), 0);
    ScratchFolder::writeFile(planted + "/info/theirs.trashinfo", info);
    ScratchFolder::writeFile(planted + "/files/theirs", "x");
    // Only root can give the folder to another user. In an ordinary run it stays ours, and its
    // item counts.
    const bool isOtherOwner = ::geteuid() == 0 && ::chown(planted.c_str(), 65534, 65534) == 0;

    // The count runs on its own thread so that a hang can be noticed here. Even on failure the
    // thread has to be released, because get() and the future's destructor both wait for it.
    auto counted = std::async(std::launch::async, [] {
        LONGLONG count = -1;
        EXPECT_EQ(KvCountRecycleBinItems(nullptr, &count), S_OK);
        SHQUERYRBINFO info{sizeof info, -1, -1};
        EXPECT_EQ(SHQueryRecycleBinA(nullptr, &info), S_OK);
        EXPECT_EQ(info.i64NumItems, count);
        return count;
    });
    if (counted.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // a writer lets a reader blocked on the FIFO go, so the test ends
        ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        ADD_FAILURE() << "the count waited on the FIFO";
    }
    // As root the planted trash belongs to someone else and only "kept" counts, giving 1;
    // otherwise "theirs" is added, giving 2.
    EXPECT_EQ(counted.get(), isOtherOwner ? 1 : 2); // only the item really trashed (and ours)
}

TEST_F(ShellTrashTest, ProbeCountsOnItsWorkerAndAnswersAtOnce)
{
    CTrashProbe probe(std::chrono::milliseconds(0));
    EXPECT_FALSE(probe.hasItems()); // nothing counted yet: asks for a count, answers at once
    probe.waitForCountAfter(0);
    EXPECT_FALSE(probe.hasItems());
    ScratchFolder::writeFile(m_scratch / "one", "1");
    ASSERT_TRUE(KvMoveToTrash(m_scratch / "one").isOk());
    // the next count after this ask sees the item
    const std::uint64_t done = probe.countsDone();
    probe.hasItems();
    probe.waitForCountAfter(done);
    if (!probe.hasItems()) { // the ask came while a count ran: one more
        const std::uint64_t again = probe.countsDone();
        probe.hasItems();
        probe.waitForCountAfter(again);
    }
    EXPECT_TRUE(probe.hasItems());
    ASSERT_EQ(SHEmptyRecycleBinA(0, nullptr, SHERB_NOCONFIRMATION), S_OK);
    probe.invalidate();
    const std::uint64_t emptied = probe.countsDone();
    probe.hasItems();
    probe.waitForCountAfter(emptied);
    // A count already running when the trash was emptied may still report the old item, so one
    // more round is allowed.
    if (probe.hasItems()) {
        const std::uint64_t again = probe.countsDone();
        probe.hasItems();
        probe.waitForCountAfter(again);
    }
    EXPECT_FALSE(probe.hasItems());
}

TEST(ShellTrashInfoTest, Reader)
{
    struct Case {
        const char* text;
        const char* path; // null: refused
    };
    // The accepted rows show that the date is optional, CRLF line ends are dropped, other groups
    // are skipped and the first Path wins. Escapes decode to raw bytes, so %E9 alone is kept
    // although it is not valid UTF-8. Cut-off or non-hex escapes and an encoded null byte refuse
    // the whole text.
    const Case cases[] = {
        {"[Trash Info]\nPath=/home/u/a%20b\nDeletionDate=2024-01-02T03:04:05\n", "/home/u/a b"},
        {"[Trash Info]\r\nPath=%E9t%C3%A9\r\n", "\xe9t\xc3\xa9"},
        {"# comment\n[Other]\nPath=/wrong\n[Trash Info]\nPath=/right\n", "/right"},
        {"[Trash Info]\nPath=/first\nPath=/second\n", "/first"},
        {"[Trash Info]\nDeletionDate=2024-01-02T03:04:05\n", nullptr},
        {"Path=/no/group\n", nullptr},
        {"[Trash Info]\nPath=/bad%2\n", nullptr},
        {"[Trash Info]\nPath=/bad%zz\n", nullptr},
        {"[Trash Info]\nPath=/nul%00byte\n", nullptr},
        {"[Trash Info]\nPath=\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto info = KvParseTrashInfo(c.text);
        ASSERT_EQ(info.has_value(), c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(info->path, c.path);
        }
    }
    // Writer and reader must agree on any byte: the final percent sign has to be written as %25,
    // or the reader would refuse it as a cut-off escape.
    const std::string odd = "/x/\xff y%";
    EXPECT_EQ(KvParseTrashInfo(KvTrashInfoText(odd, "2024-01-01T00:00:00"))->path, odd);
}

} // namespace
