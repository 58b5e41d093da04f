// Drag and drop: the effect by modifier, uri-lists and our item-id list format
// (round trips and refusals), and a folder's drop target moving, copying and
// linking with synthesized drops.
#include "ShellTestSupport.h"

#include <com/ComPtr.h>
#include <shell/DataObject.h>
#include <shell/DropTarget.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>

#include <gtest/gtest.h>

#include <QMimeData>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the choice of effect as a plain function of keys, offered effects and volume, then the
// conversions between Qt's flags and the Windows ones.
TEST(ShellDragDropTest, EffectByModifier)
{
    constexpr DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        DWORD keys;
        DWORD allowed;
        bool isSameVolume;
        DWORD effect;
    };
    // Ctrl copies, Shift moves and both together link; with neither, the same volume means move
    // and another one copy. A default that is not offered falls back, as in the sixth row, where
    // copy alone is allowed. An effect asked for by key does not: Shift with copy alone gives
    // none.
    const Case cases[] = {
        {0, all, true, DROPEFFECT_MOVE},
        {0, all, false, DROPEFFECT_COPY},
        {MK_CONTROL, all, true, DROPEFFECT_COPY},
        {MK_SHIFT, all, false, DROPEFFECT_MOVE},
        {MK_CONTROL | MK_SHIFT, all, true, DROPEFFECT_LINK},
        {0, DROPEFFECT_COPY, true, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_COPY, true, DROPEFFECT_NONE},
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_NONE},
        {MK_LBUTTON, all, false, DROPEFFECT_COPY},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share one EXPECT line.
        SCOPED_TRACE(testing::Message() << c.keys << " " << c.allowed << " " << c.isSameVolume);
        EXPECT_EQ(KvDropEffectFor(c.keys, c.allowed, c.isSameVolume), c.effect);
    }
    EXPECT_EQ(KvKeyStateOf(Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton), MK_CONTROL | MK_SHIFT | MK_LBUTTON);
    EXPECT_EQ(KvDropActionOf(DROPEFFECT_LINK), Qt::LinkAction);
    // The round trip through Qt's drop actions must lose none of the three effects.
    EXPECT_EQ(KvEffectsOf(KvDropActionsOf(all)), all);
}

TEST(ShellDragDropTest, UriListsKeepEveryByte)
{
    // A space, a byte that is not valid UTF-8, and the characters %, # and ?, which mean something
    // else in a URL when left bare.
    const std::vector<std::string> paths = {"/tmp/a b", "/tmp/caf\xe9", "/tmp/100%#?"};
    const QByteArray list = KvUriListOfPaths(paths);
    EXPECT_EQ(list.left(17), QByteArray("file:///tmp/a%20b"));
    EXPECT_EQ(KvPathsOfUriList(list), paths);
    // Lines another program may send. The comment, the http URL, the foreign host, the broken
    // escape %zz and the escaped NUL, which would cut a path short in C calls, are dropped one by
    // one without losing the rest. localhost counts as this machine, a bare newline ends a line,
    // and the last line needs no ending.
    const QByteArray foreign = "# comment\r\nhttp://host/x\r\nfile://otherhost/etc/passwd\r\nfile://localhost/ok\n"
                               "file:///bad%zz\r\nfile:///nul%00x\r\nfile:///last";
    EXPECT_EQ(KvPathsOfUriList(foreign), (std::vector<std::string>{"/ok", "/last"}));
}

TEST(ShellDragDropTest, ItemIdListFormat)
{
    ScratchFolder scratch;
    std::vector<CPidl> lists;
    // Two lists of different depth, so that the reader has to step over the first by its own size
    // to find the second.
    for (const std::string& p : {scratch.path(), std::string("/")}) {
        LPITEMIDLIST raw = nullptr;
        ASSERT_EQ(KvPidlFromPath(p, &raw), S_OK);
        lists.emplace_back(raw);
    }
    const QByteArray data = KvItemIdListFormat(lists);
    const auto back = KvParseItemIdListFormat(data);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_TRUE(ILIsEqual((*back)[0].get(), lists[0].get()));
    // One byte short, one byte too many, a header with nothing behind it, and no data: the parser
    // must account for the exact length. The explicit 4 keeps the zero bytes, at the first of
    // which the literal would otherwise end.
    for (const QByteArray& bad : {data.left(data.size() - 1), data + "x", QByteArray("\x05\0\0\0", 4), QByteArray()}) {
        EXPECT_FALSE(KvParseItemIdListFormat(bad));
    }
    QByteArray wrongSize = data;
    wrongSize[4] = char(wrongSize[4] + 1); // the first list's size no longer matches its bytes
    EXPECT_FALSE(KvParseItemIdListFormat(wrongSize));
}

// Fixture with one drop target, the folder "target", and a source file on each side of a volume
// boundary: a.txt beside the target and far.txt on the fixture's data volume. The default effect
// therefore differs between the two files.
class ShellDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvEnsureShellTestApplication();
        ::mkdir((m_scratch / "target").c_str(), 0755);
        ScratchFolder::writeFile(m_scratch / "a.txt", "alpha");
        ScratchFolder::writeFile(m_volumes.data() + "/far.txt", "far");
        LPITEMIDLIST raw = nullptr;
        KvPidlFromPath(m_scratch / "target", &raw);
        CPidl target(raw);
        EXPECT_EQ(KvCreateFolderDropTarget(target.get(), &m_target), S_OK);
    }
    CComPtr<IDataObject> dataOf(const std::vector<std::string>& paths)
    {
        // as another program would drop them: a uri-list only
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), KvUriListOfPaths(paths));
        CComPtr<IDataObject> data;
        EXPECT_EQ(KvDataObjectFromMimeData(&mime, &data), S_OK);
        return data;
    }
    // Plays the end of a drag, DragEnter and then Drop, and returns the effect that Drop reports.
    // effect works both ways: the offered effects go in and the chosen one comes out.
    DWORD drop(const std::vector<std::string>& paths, DWORD keys)
    {
        CComPtr<IDataObject> data = dataOf(paths);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(m_target->DragEnter(data, keys, POINTL{0, 0}, &effect), S_OK);
        // DragEnter has replaced the offer with its own answer, so the full set is put back before
        // Drop makes its choice.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(m_target->Drop(data, keys, POINTL{0, 0}, &effect), S_OK);
        return effect;
    }
    ScratchFolder m_scratch;
    // Built from m_scratch, so it has to be declared after it.
    CShellFixtureVolumes m_volumes{m_scratch};
    CComPtr<IDropTarget> m_target;
};

// The steps build on each other: the copy of far.txt takes the name that makes the link "far
// (2).txt", and the last step copies the a.txt that the first one moved in. Reordering them
// changes the expected names.
TEST_F(ShellDropTargetTest, DropsMoveCopyAndLink)
{
    // same volume, no modifier: moved
    EXPECT_EQ(drop({m_scratch / "a.txt"}, MK_LBUTTON), DROPEFFECT_MOVE);
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "target/a.txt"), "alpha");
    EXPECT_EQ(ScratchFolder::modeOf(m_scratch / "a.txt"), mode_t(-1));
    // another volume: copied, the source stays
    EXPECT_EQ(drop({m_volumes.data() + "/far.txt"}, MK_LBUTTON), DROPEFFECT_COPY);
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "target/far.txt"), "far");
    EXPECT_EQ(ScratchFolder::readFile(m_volumes.data() + "/far.txt"), "far");
    // Ctrl+Shift: a link
    EXPECT_EQ(drop({m_volumes.data() + "/far.txt"}, MK_LBUTTON | MK_CONTROL | MK_SHIFT), DROPEFFECT_LINK);
    // readlink writes no terminating NUL; the zeroed buffer and the byte held back by sizeof link
    // - 1 provide it.
    char link[256] = {};
    ASSERT_GT(::readlink((m_scratch / "target/far (2).txt").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), m_volumes.data() + "/far.txt");
    // Ctrl: a copy even on the same volume, under a free name
    EXPECT_EQ(drop({m_scratch / "target/a.txt"}, MK_LBUTTON | MK_CONTROL), DROPEFFECT_COPY);
    // Source and target folder are the same here, so the copy can only stand beside the original
    // under a new name.
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "target/a (2).txt"), "alpha");
}

TEST_F(ShellDropTargetTest, FolderIntoItselfIsRefused)
{
    CComPtr<IDataObject> data = dataOf({m_scratch / "target"});
    // Copy and move are both on offer, so the DROPEFFECT_NONE below is the target's refusal. It
    // comes through the effect, while the call itself still succeeds.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(m_target->DragEnter(data, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // With no format at all there is nothing to drop, so making the data object fails instead of
    // giving an empty one.
    QMimeData nothing;
    CComPtr<IDataObject> empty;
    EXPECT_EQ(KvDataObjectFromMimeData(&nothing, &empty), E_INVALIDARG);
}

TEST_F(ShellDropTargetTest, FolderDataObjectCarriesBothFormats)
{
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(KvPidlFromPath(m_scratch.path(), &raw), S_OK);
    CPidl parent(raw);
    CComPtr<IShellFolder> folder;
    ASSERT_EQ(KvBindFolder(parent.get(), &folder), S_OK);
    CPidl child(KvMakeFileSystemItem("a.txt"));
    PCUITEMID_CHILD items[] = {child.get()};
    CComPtr<IDataObject> data;
    ASSERT_EQ(folder->GetUIObjectOf(0, 1, items, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data)), S_OK);
    QMimeData* mime = nullptr;
    ASSERT_EQ(data->GetMimeData(&mime), S_OK);
    // GetMimeData hands over a new object, which the caller has to delete.
    std::unique_ptr<QMimeData> owned(mime);
    EXPECT_EQ(KvPathsOfUriList(mime->data(QStringLiteral("text/uri-list"))), std::vector<std::string>{m_scratch / "a.txt"});
    // Both formats must lead to the same path: the uri-list serves other programs, the item-id
    // list our own windows.
    const auto lists = KvParseItemIdListFormat(mime->data(QString::fromLatin1(kKvItemIdListMimeType)));
    ASSERT_TRUE(lists);
    EXPECT_EQ(KvPathFromPidl(lists->front().get()), m_scratch / "a.txt");
    // and the folder gives its drop target
    CPidl targetItem(KvMakeFileSystemItem("target"));
    PCUITEMID_CHILD targets[] = {targetItem.get()};
    CComPtr<IDropTarget> dropTarget;
    EXPECT_EQ(folder->GetUIObjectOf(0, 1, targets, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&dropTarget)), S_OK);
    CComPtr<IDropTarget> ofAFile;
    // A plain file cannot receive a drop, so the request fails and the pointer stays null.
    EXPECT_NE(folder->GetUIObjectOf(0, 1, items, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&ofAFile)), S_OK);
    EXPECT_FALSE(ofAFile);
}

} // namespace
