// The folder tree following the file system (inotify on the folders it shows)
// and its commands: renaming a single name component, the permanent delete
// after our confirmation, new folders of free names, outcomes reported.
#include "ArborelTestSupport.h"

#include "CTreeCommands.h"
#include "CTreeViewContainer.h"

#include <MessageBoxService.h>
#include <TextConv.h>
#include <shell/DataObject.h>
#include <shell/ShellUi.h>

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QMimeData>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Drives a hosted folder tree over a scratch volume and checks the tree, the disk and the reported
// events against each other. Each test makes its folders, fills the tree, then changes the disk,
// queues a shell notice or invokes a command. Changes from outside reach the tree only while the
// event loop runs, so those checks wait with qWaitFor, while the results of commands are read as
// soon as the call returns. Message boxes are answered by a handler that keeps their texts, so a
// refused command can be checked without a user.
class ArborelTrackingTest : public ::testing::Test {
protected:
    // The message box handler goes in before any test can run a command, since a real box would
    // wait for a click. It answers IDOK each time. Only the folder event is switched on, so a
    // browse reports its path as event 4 without the matching list event.
    void SetUp() override
    {
        kvEnsureShellTestApplication();
        m_hosted = std::make_unique<CHostedArborel>();
        m_previousBox = KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return IDOK;
        });
        m_hosted->ctrl().put_RootObject(nseMyComputer);
        m_hosted->ctrl().put_SendBrowseFolderEvent(VARIANT_TRUE);
        m_hosted->ctrl().put_SendBrowsePidlEvent(VARIANT_FALSE);
    }
    // The control goes first, while the handler that captures this fixture is still in place. Only
    // then does the earlier handler come back.
    void TearDown() override
    {
        m_hosted.reset();
        KvSetMessageBoxHandler(m_previousBox);
    }

    std::string at(const std::string& relative) const { return m_volumes.data() + "/" + relative; }
    // mkpath also makes missing parents, so "e/first" alone makes e as well. A failed ASSERT
    // leaves this helper only; the calling test runs on.
    void makeFolders(const std::vector<std::string>& relative)
    {
        for (const std::string& path : relative)
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(at(path))));
    }
    // Browsing comes first so that the item is in the tree by the time itemOf looks for it. As a
    // side effect the selection moves to this folder. The result is null if no item was found, so
    // callers that use it check it.
    CArborelItem* expand(const std::string& relative)
    {
        EXPECT_TRUE(m_hosted->browse(at(relative)));
        CArborelItem* item = m_hosted->itemOf(at(relative));
        if (item)
            item->setExpanded(true);
        return item;
    }
    CTreeCommands& commands() { return m_hosted->ctrl().container()->commands(); }
    // The call itself is expected to answer S_OK even for a refused or unknown command. Whether
    // the command did anything is told by the VARIANT_BOOL alone, and that is what comes back
    // here.
    bool invoke(LONG command)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_hosted->ctrl().InvokeCommand(command, &result), S_OK);
        return result == VARIANT_TRUE;
    }
    // Searches from the newest event back to the first with id 4, the folder event, whose text is
    // the path. The result is empty if none was fired since the events were last cleared.
    std::string lastBrowsedFolder()
    {
        for (auto it = m_hosted->events().rbegin(); it != m_hosted->events().rend(); ++it)
            if (it->id == 4)
                return it->text;
        return {};
    }

    ScratchFolder m_scratch;
    // Built from m_scratch, so it has to be declared after it: members are constructed in the
    // order of their declaration.
    CShellFixtureVolumes m_volumes{m_scratch};
    KvMessageBoxHandler m_previousBox;
    // Texts of the boxes shown so far, oldest first. Tests clear it just before the step whose
    // message they check.
    std::vector<std::string> m_messages;
    std::unique_ptr<CHostedArborel> m_hosted;
};

} // namespace

TEST_F(ArborelTrackingTest, FoldersMadeInExpandedAndUnexpandedFolders)
{
    // e/u stays empty at first, so that its missing expand button can be seen to appear later.
    makeFolders({"e/first", "e/u"});
    ASSERT_TRUE(m_hosted->fill());
    CArborelItem* expanded = expand("e");
    ASSERT_NE(expanded, nullptr);
    CArborelItem* unexpanded = m_hosted->itemOf(at("e/u"));
    ASSERT_NE(unexpanded, nullptr);
    EXPECT_EQ(unexpanded->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    ASSERT_EQ(::mkdir(at("e/zz-new").c_str(), 0755), 0);
    // Running the event loop lets the change reach the tree. The wait ends as soon as the item
    // exists; the 20,000 milliseconds are only the limit for a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("e/zz-new")) != nullptr; }, 20000));
    EXPECT_EQ(expanded->child(expanded->childCount() - 1), m_hosted->itemOf(at("e/zz-new"))); // at the end

    // inside a folder never expanded: only its expand button becomes right
    ASSERT_EQ(::mkdir(at("e/u/inner").c_str(), 0755), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return unexpanded->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator; }, 20000));
    // The button appears without an item being made for inner, and the folder still counts as
    // never expanded.
    EXPECT_EQ(unexpanded->childCount(), 0);
    EXPECT_FALSE(unexpanded->m_isExpandedOnce);
}

// The folder is renamed from outside while the selection lies below it, so the paths of the
// folder, its subfolder and the selection all change although no item is to be replaced.
TEST_F(ArborelTrackingTest, RenameKeepsTheSubtreeExpandedAndReportsTheNewPath)
{
    makeFolders({"r/old/inner/leaf"});
    ASSERT_TRUE(m_hosted->fill());
    expand("r");
    CArborelItem* old = expand("r/old");
    expand("r/old/inner");
    ASSERT_TRUE(m_hosted->browse(at("r/old/inner")));
    const int place = old->parent()->indexOfChild(old);
    // From here on, a folder event can only come from the rename, not from the browsing that set
    // up the test.
    m_hosted->events().clear();

    ASSERT_EQ(std::rename(at("r/old").c_str(), at("r/renamed").c_str()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("r/renamed")) != nullptr; }, 20000));
    EXPECT_EQ(m_hosted->itemOf(at("r/renamed")), old); // the same item, renamed in place
    EXPECT_EQ(old->parent()->indexOfChild(old), place);
    EXPECT_EQ(old->text(0), QStringLiteral("renamed"));
    EXPECT_TRUE(old->isExpanded());
    ASSERT_NE(m_hosted->itemOf(at("r/renamed/inner")), nullptr);
    EXPECT_TRUE(m_hosted->itemOf(at("r/renamed/inner"))->isExpanded());
    EXPECT_EQ(m_hosted->selectedFolder(), at("r/renamed/inner"));
    // The selected item did not change but its path did, and that alone is enough for a new folder
    // event.
    EXPECT_EQ(lastBrowsedFolder(), at("r/renamed/inner"));
}

// gone is the only subfolder of d, so its removal has to move the selection up, report the new
// folder and take away the expand button of d.
TEST_F(ArborelTrackingTest, DeletingTheSelectedFolderSelectsItsParent)
{
    makeFolders({"d/gone"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_TRUE(m_hosted->browse(at("d/gone")));
    m_hosted->events().clear();
    ASSERT_EQ(::rmdir(at("d/gone").c_str()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("d/gone")) == nullptr; }, 20000));
    EXPECT_EQ(m_hosted->selectedFolder(), at("d"));
    EXPECT_EQ(lastBrowsedFolder(), at("d"));
    EXPECT_EQ(m_hosted->itemOf(at("d"))->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// A new name must not act as a path. Each bad name has to leave the label and the disk as they
// were and show a message; a plain name then goes through on the same item.
TEST_F(ArborelTrackingTest, RenamingTakesOneNameComponentOnly)
{
    makeFolders({"n/a"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_TRUE(m_hosted->browse(at("n/a")));
    CArborelItem* item = m_hosted->itemOf(at("n/a"));
    ASSERT_NE(item, nullptr);
    for (const char* bad : {"a/b", "..", ".", "x\\0y"}) {
        // The literal holds a backslash and the digit 0, because a real NUL would end the C string
        // after x. Here the two characters become one U+0000, giving a name of three characters:
        // x, NUL, y.
        QString name = QString::fromUtf8(bad).replace(QStringLiteral("\\0"), QChar(u'\0'));
        m_messages.clear();
        EXPECT_FALSE(commands().renameItem(item, name)) << bad;
        EXPECT_EQ(item->text(0), QStringLiteral("a")) << bad;
        EXPECT_FALSE(m_messages.empty()) << bad; // the user is told why
    }
    struct stat info{};
    // n/a is still there and n/a/b is not, so "a/b" was neither taken as a move into a subfolder
    // nor cut to its last part.
    EXPECT_EQ(::stat(at("n/a").c_str(), &info), 0);
    EXPECT_NE(::stat(at("n/a/b").c_str(), &info), 0);

    EXPECT_TRUE(commands().renameItem(item, QStringLiteral("b2")));
    EXPECT_EQ(item->text(0), QStringLiteral("b2"));
    // The selected path follows at once, with no wait for a change to arrive from the file system.
    EXPECT_EQ(m_hosted->selectedFolder(), at("n/b2"));
    EXPECT_EQ(::stat(at("n/b2").c_str(), &info), 0);
}

TEST_F(ArborelTrackingTest, CommandsReportTheirOwnOutcome)
{
    makeFolders({"c/victim/inside"});
    ASSERT_TRUE(m_hosted->fill());
    // All four answer FALSE: going up in a tree just filled, two commands that do nothing here,
    // and 99, a number the tree does not serve.
    EXPECT_FALSE(invoke(cmdBrowseUp));
    EXPECT_FALSE(invoke(cmdUnknown));
    EXPECT_FALSE(invoke(cmdActivate));
    EXPECT_FALSE(invoke(99));

    // new folders take free names
    ASSERT_TRUE(m_hosted->browse(at("c")));
    EXPECT_TRUE(invoke(cmdNewFolder));
    // Back to c, so that the second folder is made beside the first. There "New Folder" is taken,
    // and the name becomes "New Folder (2)".
    ASSERT_TRUE(m_hosted->browse(at("c")));
    EXPECT_TRUE(invoke(cmdNewFolder));
    struct stat info{};
    EXPECT_EQ(::stat(at("c/New Folder").c_str(), &info), 0);
    EXPECT_EQ(::stat(at("c/New Folder (2)").c_str(), &info), 0);
    EXPECT_NE(m_hosted->itemOf(at("c/New Folder (2)")), nullptr);

    // the tree's own delete asks first, naming the full path; a refusal keeps everything
    std::vector<CDeleteConfirmation> questions;
    bool answer = false;
    // The lambda holds answer by reference, so setting the local to true later turns the same
    // confirmer from refusing to agreeing.
    const KvDeleteConfirmer previous = KvSetDeleteConfirmer([&](const CDeleteConfirmation& question) {
        questions.push_back(question);
        return answer;
    });
    ASSERT_TRUE(m_hosted->browse(at("c/victim")));
    EXPECT_FALSE(invoke(cmdDelete));
    // The subfolder is looked at rather than victim itself, since a delete begun too early would
    // take the contents first.
    EXPECT_EQ(::stat(at("c/victim/inside").c_str(), &info), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].paths, std::vector<std::string>{at("c/victim")});
    EXPECT_NE(questions[0].text.find(at("c/victim")), std::string::npos);
    answer = true;
    // victim is not empty, so an agreed delete has to take the whole subtree. The item goes with
    // it and the selection moves to the parent c.
    EXPECT_TRUE(invoke(cmdDelete));
    EXPECT_NE(::stat(at("c/victim").c_str(), &info), 0);
    EXPECT_EQ(m_hosted->itemOf(at("c/victim")), nullptr);
    EXPECT_EQ(m_hosted->selectedFolder(), at("c"));
    KvSetDeleteConfirmer(previous);

    // refresh drops what went behind the tree's back
    ASSERT_EQ(::rmdir(at("c/New Folder").c_str()), 0);
    EXPECT_TRUE(invoke(cmdRefresh));
    EXPECT_EQ(m_hosted->itemOf(at("c/New Folder")), nullptr);
    EXPECT_NE(m_hosted->itemOf(at("c/New Folder (2)")), nullptr);
}

// The effect of a drop depends on the held keys and on whether source and target share a volume.
// Each case uses the returned action and the disk as evidence, because an action alone does not
// show that the files went along.
TEST_F(ArborelTrackingTest, DropEffectsByModifier)
{
    makeFolders({"src/one", "src/two", "src/three", "src/four", "dst"});
    // The stick is the second fixture volume and serves as the target for drops across volumes.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_volumes.stick() + "/across")));
    m_hosted->ctrl().put_AllowDND(VARIANT_TRUE);
    ASSERT_TRUE(m_hosted->fill());
    // Both targets are browsed to beforehand so that their items exist when dropOn looks them up.
    ASSERT_TRUE(m_hosted->browse(m_volumes.stick() + "/across"));
    ASSERT_TRUE(m_hosted->browse(at("dst")));
    QWidget* viewport = m_hosted->tree().viewport();

    // a synthesized drag over the folder's row, then the drop; answers what the drop did
    auto dropOn = [&](const std::string& target, const std::string& source, Qt::KeyboardModifiers modifiers) {
        CArborelItem* item = m_hosted->itemOf(target);
        EXPECT_NE(item, nullptr);
        if (!item)
            return Qt::IgnoreAction;
        // visualItemRect answers in viewport coordinates, which is why the events below go to the
        // viewport and not to the tree.
        const QPointF point = m_hosted->tree().visualItemRect(item).center();
        QMimeData mime;
        mime.setData(QString::fromLatin1(kUriListMimeType), KvUriListOfPaths({source}));
        const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // Enter and move come before the drop, as in a real drag. The source offers copy, move and
        // link alike, so the choice among them is left to the tree.
        QDragEnterEvent enter(point.toPoint(), allowed, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point.toPoint(), allowed, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(point, allowed, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(viewport, &drop);
        // A drop that was not accepted counts as IgnoreAction, whatever action the event still
        // carries.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
    struct stat info{};
    // the same volume moves; Ctrl copies, Ctrl+Shift links
    EXPECT_EQ(dropOn(at("dst"), at("src/one"), Qt::NoModifier), Qt::MoveAction);
    EXPECT_NE(::stat(at("src/one").c_str(), &info), 0);
    EXPECT_EQ(::stat(at("dst/one").c_str(), &info), 0);
    EXPECT_EQ(dropOn(at("dst"), at("src/two"), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(::stat(at("src/two").c_str(), &info), 0);
    EXPECT_EQ(::stat(at("dst/two").c_str(), &info), 0);
    EXPECT_EQ(dropOn(at("dst"), at("src/three"), Qt::ControlModifier | Qt::ShiftModifier), Qt::LinkAction);
    // lstat looks at the link itself; stat would follow it to src/three and report a directory.
    EXPECT_EQ(::lstat(at("dst/three").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // across volumes copies; Shift moves
    const std::string across = m_volumes.stick() + "/across";
    EXPECT_EQ(dropOn(across, at("src/two"), Qt::NoModifier), Qt::CopyAction);
    EXPECT_EQ(::stat(at("src/two").c_str(), &info), 0);
    EXPECT_EQ(::stat((across + "/two").c_str(), &info), 0);
    EXPECT_EQ(dropOn(across, at("src/four"), Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_NE(::stat(at("src/four").c_str(), &info), 0);
    EXPECT_EQ(::stat((across + "/four").c_str(), &info), 0);
    // a folder into itself takes nothing
    EXPECT_EQ(dropOn(at("dst"), at("dst"), Qt::NoModifier), Qt::IgnoreAction);

    m_hosted->ctrl().put_AllowDND(VARIANT_FALSE);
    EXPECT_FALSE(m_hosted->tree().isDragDropOn());
}

// The first refresh is stopped by a held key and must leave the old items in place. The second
// must catch up with everything missed, including what changed before the first.
TEST_F(ArborelTrackingTest, EscapeHeldDuringARefreshStopsItAndTheNextRefreshCompletes)
{
    makeFolders({"big/a", "big/b", "big/c"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_NE(expand("big"), nullptr);
    ASSERT_TRUE(m_hosted->browse(at("big")));
    // the folder is no longer followed: only a refresh can see what changes in it
    ASSERT_TRUE(KvShellChangeUnwatchFolder(m_hosted->ctrl().container()->tracker().registration(),
                                           kvArborelPidlOf(at("big")).get()));
    // Pressed but not released, so the key counts as held for the whole of the refresh that
    // follows.
    QTest::keyPress(&m_hosted->tree(), Qt::Key_Escape);
    ASSERT_EQ(::rmdir(at("big/b").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(at("big/d"))));
    // A stopped refresh still answers TRUE, so the result does not tell whether the folder was
    // compared. The items do: b is gone from the disk yet still shown, and d exists but is
    // missing.
    EXPECT_TRUE(invoke(cmdRefresh));
    EXPECT_NE(m_hosted->itemOf(at("big/b")), nullptr); // stopped before it was compared
    EXPECT_EQ(m_hosted->itemOf(at("big/d")), nullptr);

    QTest::keyRelease(&m_hosted->tree(), Qt::Key_Escape);
    ASSERT_EQ(::rmdir(at("big/c").c_str()), 0);
    EXPECT_TRUE(invoke(cmdRefresh));
    EXPECT_EQ(m_hosted->itemOf(at("big/c")), nullptr);
    // The second refresh makes up for both rounds: b and c go, d appears, and a, which did not
    // change, stays.
    EXPECT_EQ(m_hosted->itemOf(at("big/b")), nullptr);
    EXPECT_NE(m_hosted->itemOf(at("big/d")), nullptr);
    EXPECT_NE(m_hosted->itemOf(at("big/a")), nullptr);
}

// A change that arrives during a refresh must not remove items the refresh is still working on. It
// has to be kept and applied afterwards, but before the command returns to its caller.
TEST_F(ArborelTrackingTest, ChangesDeliveredWhileARefreshPollsForEscapeWaitForItsEnd)
{
    makeFolders({"big/a", "big/b"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_NE(expand("big"), nullptr);
    ASSERT_TRUE(m_hosted->browse(at("big")));
    // queued for the user-interface thread: it arrives while the refresh polls,
    // and would take the folder being refreshed from under it
    const std::string big = at("big");
    // Only the notice says that big is gone; the folder stays on the disk. Its item can therefore
    // disappear only because the tree acted on the notice.
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA, big.c_str(), nullptr);
    EXPECT_TRUE(invoke(cmdRefresh));
    // applied once the refresh ended
    EXPECT_EQ(m_hosted->itemOf(at("big")), nullptr);
    // The parent of big is the volume itself, whose path is given with a closing slash.
    EXPECT_EQ(m_hosted->selectedFolder(), m_volumes.data() + "/");
}

TEST_F(ArborelTrackingTest, NamesOfInvalidBytesAreSelectedShownAndRenamedByteExact)
{
    // The bytes FF and FE occur nowhere in valid UTF-8, so a plain conversion to QString and back
    // would lose them.
    const std::string name = "bad\xFF\xFEname";
    makeFolders({"u"});
    // Made with mkdir and not with makeFolders, whose way through QString might not keep the
    // bytes.
    ASSERT_EQ(::mkdir(at("u/" + name).c_str(), 0755), 0);
    ASSERT_TRUE(m_hosted->fill());

    // selected by its path: the folder itself, not its parent
    ASSERT_TRUE(m_hosted->browse(at("u/" + name)));
    EXPECT_EQ(m_hosted->selectedFolder(), at("u/" + name));
    EXPECT_EQ(lastBrowsedFolder(), at("u/" + name));
    CArborelItem* item = m_hosted->itemOf(at("u/" + name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_hosted->tree().selectedItem(), item);

    // the item keeps the bytes; shown, each invalid byte is a replacement character
    EXPECT_EQ(fromQString(item->text(0)), name);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(m_hosted->tree().itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Asked of the delegate, since it turns the stored text into what is painted; the stored text
    // itself must stay unchanged.
    const QString shown = delegate->displayText(item->text(0), QLocale());
    EXPECT_EQ(shown, QStringLiteral("bad\uFFFD\uFFFDname"));
    // a character outside the basic plane stays whole
    EXPECT_EQ(CTreeViewNobra::shownText(QString::fromUtf8("a\xF0\x90\x82\x80z")),
              QString::fromUtf8("a\xF0\x90\x82\x80z"));

    // renamed through the label editor: only the typed part changes
    ASSERT_TRUE(invoke(cmdRename));
    auto* editor = static_cast<QObject&>(m_hosted->tree()).findChild<QLineEdit*>(); // the tree has its own findChild
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end and drops any selection. With the name selected, the typed "-2"
    // would replace it, invalid bytes included.
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("-2"));
    QTest::keyClick(editor, Qt::Key_Return); // the delegate commits once back in the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return fromQString(item->text(0)) == name + "-2"; }, 20000));
    struct stat info{};
    // Asked with the raw bytes: the new name exists with FF and FE intact, and the old one is
    // gone.
    EXPECT_EQ(::stat(at("u/" + name + "-2").c_str(), &info), 0);
    EXPECT_NE(::stat(at("u/" + name).c_str(), &info), 0);
    EXPECT_EQ(fromQString(item->text(0)), name + "-2");
    EXPECT_EQ(m_hosted->selectedFolder(), at("u/" + name + "-2"));
}

TEST_F(ArborelTrackingTest, NewFolderThatCannotBeMadeSaysSoAndDeleteAsksOnlyWhatCanGo)
{
    makeFolders({"ro/inner"});
    ASSERT_TRUE(m_hosted->fill());
    // nothing selected: the box, nothing made
    m_hosted->tree().setCurrentItem(nullptr);
    ASSERT_EQ(m_hosted->tree().selectedItem(), nullptr);
    m_messages.clear();
    EXPECT_FALSE(invoke(cmdNewFolder));
    EXPECT_EQ(m_messages, std::vector<std::string>{"Unable to create new directory"});

    // This confirmer refuses each time, so nothing is deleted here. The count of questions tells
    // whether the tree thought a folder could go.
    std::vector<CDeleteConfirmation> questions;
    const KvDeleteConfirmer previous = KvSetDeleteConfirmer([&](const CDeleteConfirmation& question) {
        questions.push_back(question);
        return false;
    });
    // a volume cannot be deleted: nothing is asked
    ASSERT_TRUE(m_hosted->browse(m_volumes.stick()));
    EXPECT_FALSE(invoke(cmdDelete));
    EXPECT_TRUE(questions.empty());
    if (::geteuid() != 0) { // root may write anywhere
        // Without write permission on ro, nothing can be made in it and nothing removed from it.
        // That blocks the new folder and also the delete of ro/inner, though inner itself is
        // writable.
        ASSERT_EQ(::chmod(at("ro").c_str(), 0555), 0);
        ASSERT_TRUE(m_hosted->browse(at("ro")));
        m_messages.clear();
        EXPECT_FALSE(invoke(cmdNewFolder));
        EXPECT_EQ(m_messages, std::vector<std::string>{"Unable to create new directory"});
        ASSERT_TRUE(m_hosted->browse(at("ro/inner")));
        EXPECT_FALSE(invoke(cmdDelete));
        EXPECT_TRUE(questions.empty());
        // Given back so that inner can be removed again; the very same command below must now ask.
        ASSERT_EQ(::chmod(at("ro").c_str(), 0755), 0);
    }
    // a folder that can go is asked about
    ASSERT_TRUE(m_hosted->browse(at("ro/inner")));
    EXPECT_FALSE(invoke(cmdDelete));
    // Just one question over the whole test: neither the volume nor the folder in the read-only
    // parent added any.
    EXPECT_EQ(questions.size(), 1u);
    KvSetDeleteConfirmer(previous);
    struct stat info{};
    EXPECT_EQ(::stat(at("ro/inner").c_str(), &info), 0);
}

// Two counters of the tracker show how much work reached the tree, which its items alone would not
// reveal. Both are read as differences, since setting up the test raises them too.
TEST_F(ArborelTrackingTest, WritesInShownFoldersLeaveTheTreeAloneAndABurstRefreshesOnce)
{
    makeFolders({"w/sub/deep"});
    const std::string file = at("w/file");
    const std::string inner = at("w/sub/file");
    ScratchFolder::writeFile(file, "x");
    ScratchFolder::writeFile(inner, "x");
    ASSERT_TRUE(m_hosted->fill());
    // w and w/sub are both opened so that the writes below happen in folders the tree is showing.
    ASSERT_NE(expand("w"), nullptr);
    ASSERT_NE(expand("w/sub"), nullptr);
    // what earlier work still had on its way has arrived once this folder shows
    ASSERT_EQ(::mkdir(at("w/first").c_str(), 0755), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("w/first")) != nullptr; }, 20000));
    CTreeChangeTracker& tracker = m_hosted->ctrl().container()->tracker();
    const int changes = tracker.changeCount();
    const int refreshes = tracker.refreshCount();

    // files written and closed, their attributes changed, over and over: nothing the tree shows
    for (int i = 0; i < 20; ++i) {
        for (const std::string& path : {file, inner}) {
            ScratchFolder::writeFile(path, std::to_string(i));
            // The mode alternates, 0600 in even rounds and 0644 in odd ones, so each round really
            // changes it.
            ASSERT_EQ(::chmod(path.c_str(), i % 2 ? 0644 : 0600), 0);
        }
    }
    // a new subfolder still shows, and it is all that reached the tree
    ASSERT_EQ(::mkdir(at("w/new").c_str(), 0755), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("w/new")) != nullptr; }, 20000));
    // Against 40 writes and 40 changes of mode the count rises by one, for w/new. Waiting for that
    // folder also gives the earlier events time to arrive before the count is read.
    EXPECT_EQ(tracker.changeCount() - changes, 1);
    EXPECT_EQ(tracker.refreshCount(), refreshes);

    // folders made behind the tree's back (no longer followed): only a refresh sees them
    const ULONG registration = tracker.registration();
    ASSERT_TRUE(KvShellChangeUnwatchFolder(registration, kvArborelPidlOf(at("w")).get()));
    ASSERT_TRUE(KvShellChangeUnwatchFolder(registration, kvArborelPidlOf(at("w/sub")).get()));
    makeFolders({"w/late", "w/sub/later"});
    // one burst: the same folder again and again and a folder below it
    for (int i = 0; i < 5; ++i)
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, at("w").c_str(), nullptr);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, at("w/sub").c_str(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(at("w/sub/later")) != nullptr; }, 20000));
    EXPECT_NE(m_hosted->itemOf(at("w/late")), nullptr);
    // Six notices, five for w and one for w/sub, end in one refresh, and it reaches down far
    // enough to find w/sub/later.
    EXPECT_EQ(tracker.refreshCount() - refreshes, 1);
}

// Each new subfolder could make the tree ask again whether its closed parent needs an expand
// button. One question per burst is enough, however many folders were made.
TEST_F(ArborelTrackingTest, FoldersMadeTogetherInAFolderNeverExpandedAskItsLookOnce)
{
    makeFolders({"p/closed"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_NE(expand("p"), nullptr);
    CArborelItem* closed = m_hosted->itemOf(at("p/closed"));
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(closed->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    CTreeChangeTracker& tracker = m_hosted->ctrl().container()->tracker();
    const int looks = tracker.lookRefreshCount();
    // made before the event loop runs again: the kernel holds them all for one read, one burst
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        ASSERT_EQ(::mkdir(at(std::string("p/closed/") + name).c_str(), 0755), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return closed->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator; }, 20000));
    // Six folders, one look at the parent. None of them becomes an item, as the folder was not
    // expanded.
    EXPECT_EQ(tracker.lookRefreshCount() - looks, 1);
    EXPECT_EQ(closed->childCount(), 0);
}

// Several notices about one path may arrive together, and their order decides. Keeping only the
// first, or grouping them by kind, would give the wrong tree.
TEST_F(ArborelTrackingTest, InABurstTheLastChangeOfAFolderCounts)
{
    makeFolders({"b/there", "b/kept"});
    ASSERT_TRUE(m_hosted->fill());
    ASSERT_NE(expand("b"), nullptr);
    ASSERT_NE(m_hosted->itemOf(at("b/there")), nullptr);
    // Neither made nor the sentinel exists on the disk, and there is not removed from it, so the
    // outcome rests on the notices and not on a listing.
    const std::string made = at("b/made");
    const std::string there = at("b/there");
    const std::string sentinel = at("b/zz-sentinel");
    // queued for one burst, the sentinel last: made, gone, made again; gone, back, gone again
    for (LONG event : {SHCNE_MKDIR, SHCNE_RMDIR, SHCNE_MKDIR})
        SHChangeNotify(event, SHCNF_PATHA, made.c_str(), nullptr);
    for (LONG event : {SHCNE_RMDIR, SHCNE_MKDIR, SHCNE_RMDIR})
        SHChangeNotify(event, SHCNF_PATHA, there.c_str(), nullptr);
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, sentinel.c_str(), nullptr);
    // The sentinel was queued behind the six other notices, so once it shows, the burst they
    // belong to has been worked through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_hosted->itemOf(sentinel) != nullptr; }, 20000));
    // made ends with MKDIR and is shown; there ends with RMDIR and is gone. kept had no notice and
    // must not be touched.
    EXPECT_NE(m_hosted->itemOf(made), nullptr);
    EXPECT_EQ(m_hosted->itemOf(there), nullptr);
    EXPECT_NE(m_hosted->itemOf(at("b/kept")), nullptr);
}
