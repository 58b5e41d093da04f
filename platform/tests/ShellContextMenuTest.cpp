// Our context menu: entries within the caller's command range, verbs by offset
// and by name, opening through the recording opener, copy and paste, delete
// into the Trash, rename and the popup itself driven by keys.
#include "ShellTestSupport.h"

#include <com/ComPtr.h>
#include <shell/FileInfo.h>
#include <shell/ShellContextMenu.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>
#include <shell/ShellUi.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Fixture whose tests ask a real folder object for its menu, run verbs on it and read the result
// back from disk, the clipboard or the recorded URLs. SetUp redirects the two effects that would
// leave the test: opened URLs go into m_opened, and trashed files land below the scratch folder.
class ShellContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvEnsureShellTestApplication();
        // The lambda holds this, so it must not stay installed past the fixture; TearDown puts the
        // previous opener back. Answering true plays an opener that succeeded, without starting a
        // program.
        m_previousOpener = KvSetShellUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        ::mkdir((m_scratch / "home").c_str(), 0700);
        // The home Trash of the freedesktop layout is $XDG_DATA_HOME/Trash, so a delete ends in
        // home/Trash below the scratch folder and not in the user's own Trash.
        m_home = std::make_unique<ScopedEnv>("XDG_DATA_HOME", m_scratch / "home");
    }
    void TearDown() override { KvSetShellUrlOpener(m_previousOpener); }

    // The list must not be empty and its paths must share one parent: just the first path's parent
    // is bound, and each path is cut to its last component. "/s/a" and "/s/b" become folder "/s"
    // with children "a" and "b".
    CComPtr<IContextMenu> menuOf(const std::vector<std::string>& paths)
    {
        // through the parent folder's GetUIObjectOf, as the lists and the tree ask
        LPITEMIDLIST raw = nullptr;
        EXPECT_EQ(KvPidlFromPath(PathRules_parent(paths.front()), &raw), S_OK);
        CPidl parent(raw);
        CComPtr<IShellFolder> folder;
        EXPECT_EQ(KvBindFolder(parent.get(), &folder), S_OK);
        // children owns the items and raws holds bare pointers to them in the same order, so
        // children has to live until GetUIObjectOf has returned.
        std::vector<CPidl> children;
        std::vector<PCUITEMID_CHILD> raws;
        for (const std::string& p : paths) {
            children.emplace_back(KvMakeFileSystemItem(p.substr(p.rfind('/') + 1)));
            raws.push_back(children.back().get());
        }
        CComPtr<IContextMenu> menu;
        EXPECT_EQ(folder->GetUIObjectOf(0, UINT(raws.size()), raws.data(), IID_IContextMenu, nullptr,
                                        reinterpret_cast<void**>(&menu)),
                  S_OK);
        return menu;
    }
    // Cuts at the last slash: "/s/a" gives "/s", but "/s/a/" gives "/s/a" and "/a" gives an empty
    // string, so pass paths without a trailing slash.
    static std::string PathRules_parent(const std::string& p) { return p.substr(0, p.rfind('/')); }

    // A separator is reported as id 0 with the text "-"; that cannot clash with a command as long
    // as the caller's first id is 1 or more.
    static std::vector<std::pair<UINT, std::string>> entriesOf(HMENU menu)
    {
        std::vector<std::pair<UINT, std::string>> entries;
        for (QAction* a : KvMenuOf(menu)->actions())
            entries.emplace_back(a->isSeparator() ? 0u : KvMenuActionId(a), a->isSeparator() ? "-" : a->text().toStdString());
        return entries;
    }

    // Takes the zero-based offset, not the menu id: with first id 1, the entry with id 2 is offset
    // 1. MAKEINTRESOURCEA packs the number into the verb pointer, which is how Windows tells an
    // offset from a verb name.
    static HRESULT invoke(IContextMenu* menu, UINT_PTR offset)
    {
        CMINVOKECOMMANDINFO info{};
        info.cbSize = sizeof info;
        info.lpVerb = MAKEINTRESOURCEA(offset);
        info.nShow = SW_SHOWNORMAL;
        return menu->InvokeCommand(&info);
    }

    // Declared ahead of m_home, so it is destroyed after it and the folder outlasts the override
    // that points into it.
    ScratchFolder m_scratch;
    std::unique_ptr<ScopedEnv> m_home;
    std::vector<QUrl> m_opened;
    KvUrlOpener m_previousOpener;
};

TEST_F(ShellContextMenuTest, EntriesAndCommandRange)
{
    const std::string file = m_scratch / "file.txt";
    ScratchFolder::writeFile(file, "x");
    CComPtr<IContextMenu> menu = menuOf({file});
    HMENU popup = CreatePopupMenu();
    const HRESULT hr = menu->QueryContextMenu(popup, 0, 1, 30000, CMF_NORMAL);
    ASSERT_TRUE(SUCCEEDED(hr));
    // By the Windows contract the success code carries the largest offset used plus one, so that a
    // caller can put further commands after these.
    EXPECT_EQ(HRESULT_CODE(hr), int(kShellMenuProperties + 1));
    const auto entries = entriesOf(popup);
    // An id is the first id plus the verb's fixed offset, not its position: the missing 5 and 7
    // are offsets 4 and 6, left out without renumbering what follows.
    std::vector<UINT> ids;
    for (const auto& [id, text] : entries)
        ids.push_back(id);
    // no rename without CMF_CANRENAME; separators between the groups, none at the ends
    EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 0, 3, 4, 0, 6, 0, 8}));
    DestroyMenu(popup);

    popup = CreatePopupMenu();
    // A first id of 100 shows that offsets are added to the caller's base: Rename must appear as
    // 100 + kShellMenuRename.
    ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 100, 30000, CMF_CANRENAME)));
    EXPECT_NE(GetMenuItemCount(popup), 0);
    bool hasRename = false;
    for (const auto& [id, text] : entriesOf(popup))
        hasRename = hasRename || id == 100 + kShellMenuRename;
    EXPECT_TRUE(hasRename);
    // what the user sees: the menu as the tree and the lists show it
    QMenu* shown = KvMenuOf(popup);
    // The menu has not been shown yet, so it needs its size worked out before grab() renders it.
    shown->adjustSize();
    const QString folder = QStringLiteral(KV_TEST_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/shell_context_menu_of_a_file.png")));
    DestroyMenu(popup);

    // a narrow range keeps only what fits in it
    popup = CreatePopupMenu();
    // Both bounds are inclusive: ids 10 and 11 take offsets 0 and 1, and the next verb would need
    // 12. The count of 2 also proves that no separator is left dangling at the end.
    ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 10, 11, CMF_NORMAL)));
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), 10u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 11u);
    DestroyMenu(popup);

    char verb[32];
    ASSERT_EQ(menu->GetCommandString(kShellMenuOpenContaining, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
    EXPECT_STREQ(verb, "opencontaining");
    // Wide verbs are UTF-16, while wchar_t has 32 bits on Linux, hence char16_t. The size passed
    // for GCS_VERBW counts characters, so it is 32 and not sizeof wide.
    char16_t wide[32];
    ASSERT_EQ(menu->GetCommandString(kShellMenuRename, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 32), S_OK);
    EXPECT_EQ(std::u16string(wide), u"rename");
    EXPECT_EQ(menu->GetCommandString(99, GCS_VERBA, nullptr, verb, sizeof verb), E_INVALIDARG);
}

TEST_F(ShellContextMenuTest, OpenAndOpenContainingFolder)
{
    // The lone byte E9 is not valid UTF-8, and a bare # would start a URL fragment; both must be
    // escaped for the opener to get the real path.
    const std::string odd = m_scratch / "caf\xe9 #1.txt";
    ScratchFolder::writeFile(odd, "x");
    CComPtr<IContextMenu> menu = menuOf({odd});
    EXPECT_EQ(invoke(menu, kShellMenuOpen), S_OK);
    CMINVOKECOMMANDINFO byName{};
    byName.lpVerb = "opencontaining";
    EXPECT_EQ(menu->InvokeCommand(&byName), S_OK);
    ASSERT_EQ(m_opened.size(), 2u);
    // the URL is percent-encoded from the bytes: the invalid byte survives
    EXPECT_EQ(m_opened[0].toEncoded().toStdString(), "file://" + m_scratch.path() + "/caf%E9%20%231.txt");
    // The containing folder itself is opened, with no trailing slash. Comparing with the plain
    // path works as long as the scratch path has no characters that need escaping.
    EXPECT_EQ(m_opened[1].toEncoded().toStdString(), "file://" + m_scratch.path());
}

TEST_F(ShellContextMenuTest, CopyThenPasteIntoAFolder)
{
    const std::string file = m_scratch / "a.txt";
    ScratchFolder::writeFile(file, "alpha");
    ::mkdir((m_scratch / "target").c_str(), 0755);
    EXPECT_EQ(invoke(menuOf({file}), kShellMenuCopy), S_OK);
    // The clipboard keeps ownership of this object, so it must not be deleted here.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));
    CComPtr<IContextMenu> target = menuOf({m_scratch / "target"});
    HMENU popup = CreatePopupMenu();
    // Queried after the copy, so that Paste is judged against a clipboard that holds files.
    // pasteEnabled starts false, so a menu without the entry fails the test too.
    target->QueryContextMenu(popup, 0, 1, 30000, CMF_NORMAL);
    bool pasteEnabled = false;
    for (QAction* a : KvMenuOf(popup)->actions())
        if (KvMenuActionId(a) == 1 + kShellMenuPaste)
            pasteEnabled = a->isEnabled();
    DestroyMenu(popup);
    EXPECT_TRUE(pasteEnabled);
    EXPECT_EQ(invoke(target, kShellMenuPaste), S_OK);
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "target/a.txt"), "alpha");
    EXPECT_EQ(ScratchFolder::readFile(file), "alpha") << "a copy leaves the source";

    // cut and paste moves
    EXPECT_EQ(invoke(menuOf({file}), kShellMenuCut), S_OK);
    EXPECT_EQ(invoke(menuOf({m_scratch / "target"}), kShellMenuPaste), S_OK);
    EXPECT_EQ(ScratchFolder::modeOf(file), mode_t(-1));
    // The earlier copy already took target/a.txt, so the moved file gets the free name "a (2).txt"
    // and overwrites nothing.
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "target/a (2).txt"), "alpha");
}

TEST_F(ShellContextMenuTest, DeleteMovesToTheTrashAndRenameAsks)
{
    const std::string file = m_scratch / "old.txt";
    ScratchFolder::writeFile(file, "x");
    // The prompt is handed the bare name, not the path. Keep the checks up to the restoring call
    // as EXPECT: a failing ASSERT would return early and leave this lambda installed for later
    // tests.
    auto previousPrompt = KvSetNamePrompt([](const std::string& old, HWND) -> std::optional<std::string> {
        EXPECT_EQ(old, "old.txt");
        return std::string("new.txt");
    });
    CComPtr<IContextMenu> menu = menuOf({file});
    EXPECT_EQ(invoke(menu, kShellMenuRename), S_OK);
    KvSetNamePrompt(previousPrompt);
    EXPECT_NE(ScratchFolder::modeOf(m_scratch / "new.txt"), mode_t(-1));

    // The first menu was built for old.txt, a name that is gone by now, so the delete needs a menu
    // of its own.
    EXPECT_EQ(invoke(menuOf({m_scratch / "new.txt"}), kShellMenuDelete), S_OK);
    EXPECT_EQ(ScratchFolder::modeOf(m_scratch / "new.txt"), mode_t(-1));
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "home/Trash/files/new.txt"), "x");
}

TEST_F(ShellContextMenuTest, PopupChosenWithKeysReturnsTheCommand)
{
    const std::string file = m_scratch / "file.txt";
    ScratchFolder::writeFile(file, "x");
    CComPtr<IContextMenu> menu = menuOf({file});
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 30000, CMF_NORMAL)));
    // once the popup shows, Down twice (Open, Open Containing Folder) and Enter
    QMenu* shown = KvMenuOf(popup);
    // TrackPopupMenu blocks until the popup closes, so the keys have to be arranged beforehand.
    // aboutToShow fires before the menu is visible; the zero timer puts the keys off until the
    // popup's event loop runs.
    QObject::connect(shown, &QMenu::aboutToShow, shown, [shown] {
        QTimer::singleShot(0, shown, [shown] {
            for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(shown, &press);
            }
        });
    });
    const BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, 0, nullptr);
    DestroyMenu(popup);
    // With TPM_RETURNCMD the result is the chosen id, or 0 when the popup was dismissed. Id 2
    // becomes offset 1 below; a 0 would turn into a huge offset, hence the ASSERT.
    ASSERT_GE(chosen, 1);
    EXPECT_EQ(invoke(menu, UINT_PTR(chosen - 1)), S_OK);
    ASSERT_EQ(m_opened.size(), 1u);
    // The folder's URL, not the file's, proves that the second entry was the one chosen.
    EXPECT_EQ(m_opened[0].toEncoded().toStdString(), "file://" + m_scratch.path());
}

} // namespace
