// The chevron menus of segments (sub-folders, hidden ones, the one on the path,
// file-system mode) and the drives menu over the fixture mount table: its
// entries in both modes, the popup it fills, the tracker, invoking, mnemonics,
// measuring and painting.
#include "CContextMenuTracker.h"
#include "CDrivesContextMenu.h"
#include "CSubfolderCollection.h"
#include "TrelliqItems.h"
#include "TrelliqModelFixture.h"

#include <kit/CXTPPaintManager.h>
#include <shell/ShellFolder.h>

#include <QApplication>
#include <QFontMetrics>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

namespace {

// The process's show-hidden setting for one test.
class CShowHidden {
public:
    // The current setting is read before the new one is written, because the destructor puts it
    // back. The last argument of SHGetSetSettings chooses between reading (FALSE) and writing
    // (TRUE), and the mask limits both to the show-hidden field.
    explicit CShowHidden(bool isOn)
    {
        SHGetSetSettings(&m_previous, SSF_SHOWALLOBJECTS, FALSE);
        SHELLSTATE state{isOn ? TRUE : FALSE};
        SHGetSetSettings(&state, SSF_SHOWALLOBJECTS, TRUE);
    }
    // Restoring in the destructor also covers a failed ASSERT, which leaves the test early.
    ~CShowHidden() { SHGetSetSettings(&m_previous, SSF_SHOWALLOBJECTS, TRUE); }
    CShowHidden(const CShowHidden&) = delete;
    CShowHidden& operator=(const CShowHidden&) = delete;

private:
    SHELLSTATE m_previous{};
};

std::vector<std::string> captions(const std::vector<CTrelliqMenuItem>& items)
{
    std::vector<std::string> result;
    for (const CTrelliqMenuItem& item : items)
        result.push_back(QString::fromStdU16String(item.caption).toStdString());
    return result;
}

class TrelliqMenusTest : public ::testing::Test {
protected:
    // Declared before m_bar, so the fixture namespace is in place when the bar is built and is
    // taken down after it.
    CTrelliqFixtureNamespace m_namespace;
    CTrelliqSupportFixture m_bar;

    CComPtr<IContextMenu> drivesMenu(bool isFileSystemMode)
    {
        // The mode is set before the menu is requested, so a test that wants both modes asks for
        // two menus.
        m_bar.support->setFileSystemMode(isFileSystemMode);
        CComPtr<IContextMenu> menu;
        EXPECT_EQ(m_bar.support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IContextMenu, reinterpret_cast<void**>(&menu)),
                  S_OK);
        return menu;
    }
    static CDrivesContextMenu& entriesOf(IContextMenu* menu)
    {
        auto* drives = dynamic_cast<CDrivesContextMenu*>(menu);
        EXPECT_NE(drives, nullptr);
        // Building the entries directly lets a test look at them without filling a popup first.
        drives->buildEntries();
        return *drives;
    }
    // "name@indent", "-" for separators
    static std::vector<std::string> shape(const CDrivesContextMenu& menu)
    {
        std::vector<std::string> result;
        for (const CDrivesMenuEntry& entry : menu.entries())
            result.push_back(entry.isSeparator ? "-" : entry.name + "@" + std::to_string(entry.indent));
        return result;
    }
    // The data volume is shown as its label followed by the mount path in brackets. The tests
    // expect the other two volumes by path alone.
    std::string dataName() const { return "Data (" + m_namespace.data() + ")"; }
};

} // namespace

TEST_F(TrelliqMenusTest, ChevronListsSubFoldersSortedAndMarksTheOneOnThePath)
{
    // The names are picked to separate the sort orders: plain byte order would give "C", "a10",
    // "a9", "b". Numeric, case-insensitive order gives "a9", "a10", "b", "C".
    for (const char* name : {"b/inner", "a10", "a9", "C", ".hidden"})
        m_namespace.mkdirs(std::string("root/") + name);
    // The temporary QFile creates an empty file and closes it at once. It sits among the folders
    // to show that files stay out of the menu.
    QFile(QString::fromStdString(m_namespace.data() + "/root/file.txt")).open(QIODevice::WriteOnly);
    m_bar.locate(m_namespace.data() + "/root/b/inner");
    const LONG root = 1; // volume, root, b, inner
    {
        // The setting lasts for this block, so the second block can ask for the same menu with the
        // other value.
        const CShowHidden hidden(false);
        const auto items = trelliqMenuOf(m_bar.support, UIT_CHEVRON, root);
        ASSERT_TRUE(items);
        // folders only, hidden ones left out, numeric and case-insensitive order
        EXPECT_EQ(captions(*items), (std::vector<std::string>{"a9", "a10", "b", "C"}));
        for (std::size_t i = 0; i < items->size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((*items)[i].style, i == 2 ? kTrelliqStyleOnPath : 0); // "b" lies on the path
            ASSERT_TRUE((*items)[i].iconId);
            EXPECT_GE(*(*items)[i].iconId, kTrelliqSystemIconBase);
        }
        // picking an item navigates the host to that child
        EXPECT_EQ(trelliqRunCommand((*items)[1]), S_OK);
        // Item 1 is "a10" in the sorted order, so the command's index refers to the sorted list
        // and not to the order of creation.
        EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.data() + "/root/a10"}));
    }
    {
        const CShowHidden hidden(true);
        const auto items = trelliqMenuOf(m_bar.support, UIT_CHEVRON, root);
        ASSERT_TRUE(items);
        EXPECT_EQ(captions(*items), (std::vector<std::string>{".hidden", "a9", "a10", "b", "C"}));
    }
    // the last segment has no sub-folders: no menu at all
    CComPtr<IItemCollection> none;
    // Segment 3 is "inner": it exists but has nothing to list, hence E_NOINTERFACE. Index 4 is
    // past the last segment and gives E_FAIL, so the two situations can be told apart.
    EXPECT_EQ(m_bar.support->GetUIObject(UIT_CHEVRON, 3, IID_IItemCollection, reinterpret_cast<void**>(&none)),
              E_NOINTERFACE);
    EXPECT_EQ(m_bar.support->GetUIObject(UIT_CHEVRON, 4, IID_IItemCollection, reinterpret_cast<void**>(&none)),
              E_FAIL);
}

TEST_F(TrelliqMenusTest, SubfolderCommandsCheckTheirIndexAndHost)
{
    m_namespace.mkdirs("p/one");
    m_namespace.mkdirs("p/two");
    CComObject<CSubfolderCollection>* subfolders = nullptr;
    ASSERT_EQ(CComObject<CSubfolderCollection>::CreateInstance(&subfolders), S_OK);
    // The holder takes the first reference through a cast, because this object's QueryInterface
    // answers E_NOTIMPL even for IUnknown.
    CComPtr<IInvokeParent> held(static_cast<IInvokeParent*>(subfolders));
    // A non-null start value proves that the refusal also clears the out pointer.
    void* asked = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(held->QueryInterface(IID_IUnknown, &asked), E_NOTIMPL);
    EXPECT_EQ(asked, nullptr);
    const CPidl folder = trelliqTestPidlOf(m_namespace.data() + "/p");
    CComPtr<IItemCollection> menu;
    ASSERT_EQ(subfolders->fill(folder.get(), nullptr, nullptr, false, &menu), S_OK);
    EXPECT_EQ(subfolders->childCount(), 2);
    // Index 0 is valid here, so the error comes from the missing host and not from the range
    // check.
    EXPECT_EQ(held->InvokeItem(0), E_POINTER); // no host
    // The smart pointer is emptied before it is used as an out parameter again; otherwise the
    // first menu's reference would be overwritten.
    menu.Release();
    ASSERT_EQ(subfolders->fill(folder.get(), nullptr, m_bar.hostHolder, false, &menu), S_OK);
    // After the second fill, index 2 is still out of range: filling again replaces the children
    // instead of adding two more.
    EXPECT_EQ(held->InvokeItem(2), E_INVALIDARG);
    EXPECT_EQ(held->InvokeItem(-1), E_INVALIDARG);
    EXPECT_EQ(held->InvokeItem(1), S_OK);
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.data() + "/p/two"}));
    // nothing marked without a path child
    for (const CTrelliqMenuItem& item : trelliqReadMenu(menu))
        EXPECT_EQ(item.style, 0);
    // a folder that is gone
    menu.Release();
    // Any failure code will do here; the test does not fix which one.
    EXPECT_FALSE(SUCCEEDED(
        subfolders->fill(trelliqTestPidlOf(m_namespace.data() + "/gone").get(), nullptr, nullptr, false, &menu)));
}

TEST_F(TrelliqMenusTest, FileSystemModeLeavesVirtualFoldersOutOfMenus)
{
    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer), S_OK);
    const CPidl held(computer);
    // With Computer as the location the bar has two segments: index 0 is the desktop and index 1
    // is Computer.
    m_bar.locate(held.get());
    // the desktop segment's menu: Computer, Network, Control Panel, Printers
    const auto all = trelliqMenuOf(m_bar.support, UIT_CHEVRON, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(captions(*all), (std::vector<std::string>{"Computer", "Network", "Control Panel", "Printers"}));
    // Computer's menu lists the volumes in both modes
    const auto volumes = trelliqMenuOf(m_bar.support, UIT_CHEVRON, 1);
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->size(), 3u);
    // in file-system mode the desktop's virtual children are left out
    CComObject<CSubfolderCollection>* subfolders = nullptr;
    ASSERT_EQ(CComObject<CSubfolderCollection>::CreateInstance(&subfolders), S_OK);
    CComPtr<IInvokeParent> keep(static_cast<IInvokeParent*>(subfolders));
    CComPtr<IItemCollection> menu;
    const CPidl desktop(ILClone(reinterpret_cast<PCUIDLIST_RELATIVE>("\0\0")));
    // All the desktop's children here are virtual, so nothing is left to list. The answer is the
    // same E_NOINTERFACE that a folder without sub-folders gives.
    EXPECT_EQ(subfolders->fill(desktop.get(), nullptr, nullptr, true, &menu), E_NOINTERFACE);
    m_bar.support->setFileSystemMode(true);
    // Reset makes the bar take up the new mode. The volumes then hang from segment 0, where before
    // they were under segment 1.
    m_bar.support->Reset();
    const auto fileSystemVolumes = trelliqMenuOf(m_bar.support, UIT_CHEVRON, 0);
    ASSERT_TRUE(fileSystemVolumes);
    EXPECT_EQ(fileSystemVolumes->size(), 3u);
}

TEST_F(TrelliqMenusTest, DrivesMenuListsSpecialFoldersComputerVolumesNetworkAndTheRest)
{
    CComPtr<IContextMenu> menu = drivesMenu(false);
    CDrivesContextMenu& drives = entriesOf(menu);
    // no pictures folder here: documents and music, one separator
    EXPECT_EQ(shape(drives), (std::vector<std::string>{"Documents@0", "Music@0", "-", "Computer@0", "/@1",
                                                       dataName() + "@1", m_namespace.stick() + "@1", "-",
                                                       "Network@0", "-", "Control Panel@0", "Printers@0"}));
    // A separator carries neither icon nor item list; every other entry must have both.
    for (const CDrivesMenuEntry& entry : drives.entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.icon.isNull(), entry.isSeparator);
        EXPECT_EQ(bool(entry.list), !entry.isSeparator);
        EXPECT_EQ(entry.mnemonic, 0); // volumes have no drive letters
    }
    // picking the data volume navigates the host to its root
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    // The verb is a zero-based index into the entries, separators included: Documents 0, Music 1,
    // separator 2, Computer 3, "/" 4 and the data volume 5.
    info.lpVerb = MAKEINTRESOURCEA(5);
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.data() + "/"}));
    // an index beyond the entries: S_OK, nothing happens
    info.lpVerb = MAKEINTRESOURCEA(40);
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    // Computer has no path: the host refuses it
    info.lpVerb = MAKEINTRESOURCEA(3);
    EXPECT_EQ(menu->InvokeCommand(&info), E_FAIL);
    // The two recorded navigations are the data volume and the refused attempt at Computer. Index
    // 40 added none.
    EXPECT_EQ(m_bar.host->m_navigations.size(), 2u);
    EXPECT_EQ(menu->InvokeCommand(nullptr), E_INVALIDARG);
    char verb[8] = {};
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, verb, 8), E_NOTIMPL);
}

TEST_F(TrelliqMenusTest, DrivesMenuWithPicturesAndInFileSystemMode)
{
    // The folder has to exist before the entries are built; then Pictures appears between
    // Documents and Music.
    m_namespace.mkdirs("home/Pictures");
    CComPtr<IContextMenu> menu = drivesMenu(false);
    const std::vector<std::string> all = shape(entriesOf(menu));
    // This guards the range begin() + 4 below, which would run past the end of a shorter list.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"Documents@0", "Pictures@0", "Music@0", "-"}));
    // file-system mode: the volume roots only, in mount order, no separators
    CComPtr<IContextMenu> volumesMenu = drivesMenu(true);
    // Without a Computer entry above them, the volumes stand at indent 0 instead of 1.
    EXPECT_EQ(shape(entriesOf(volumesMenu)), (std::vector<std::string>{"/@0", dataName() + "@0", m_namespace.stick() + "@0"}));
}

TEST_F(TrelliqMenusTest, DrivesMenuFillsAPopupAndTheTrackerRunsTheChoice)
{
    CComPtr<IContextMenu> menu = drivesMenu(true);
    const HMENU popup = CreatePopupMenu();
    // The ids allowed run from 1 to 30000. The result is the number of ids used, 3 for the three
    // volumes, and not a plain S_OK.
    const HRESULT hr = menu->QueryContextMenu(popup, 0, 1, 30000, 0);
    EXPECT_EQ(hr, HRESULT(3));
    QMenu* qmenu = KvMenuOf(popup);
    ASSERT_NE(qmenu, nullptr);
    ASSERT_EQ(qmenu->actions().size(), 3);
    // The id is the first id plus the entry's index: the second entry gets 1 + 1 = 2.
    EXPECT_EQ(KvMenuActionId(qmenu->actions()[1]), 2u);
    EXPECT_EQ(qmenu->actions()[1]->text().toStdString(), dataName());
    EXPECT_FALSE(qmenu->actions()[1]->icon().isNull());
    // The popup is destroyed after the last look at qmenu, which points at the menu behind this
    // handle.
    DestroyMenu(popup);
    // no more entries than the ids allowed
    {
        const HMENU limited = CreatePopupMenu();
        EXPECT_EQ(menu->QueryContextMenu(limited, 0, 1, 2, 0), HRESULT(2)); // only ids 1 and 2 fit
        DestroyMenu(limited);
    }

    CContextMenuTracker tracker;
    std::vector<std::string> seen;
    // The runner takes the place of the popup's own loop: it gets the filled menu and returns the
    // chosen id, so the test needs no user input.
    tracker.setRunner([&](HMENU shown, const QPoint&) {
        seen.push_back(KvMenuOf(shown)->actions()[2]->text().toStdString());
        EXPECT_TRUE(tracker.isOpen());
        LRESULT result = 0;
        // The two codes show where a message went. WM_MENUCHAR reaches the menu, which has no
        // mnemonic for "x" and answers E_NOTIMPL; WM_INITMENUPOPUP is not passed on and gives
        // E_NOINTERFACE.
        EXPECT_EQ(tracker.forward(WM_MENUCHAR, WPARAM('x') | (WPARAM(MF_POPUP) << 16), 0, &result), E_NOTIMPL);
        EXPECT_EQ(tracker.forward(WM_INITMENUPOPUP, 0, 0, &result), E_NOINTERFACE);
        // Ids start at 1, so 3 stands for entry index 2, the stick. The tracker has to subtract
        // the first id before it invokes the entry.
        return UINT(3);
    });
    EXPECT_EQ(tracker.show(0, QPoint(10, 10), menu), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{m_namespace.stick()}));
    EXPECT_EQ(m_bar.host->m_navigatedPaths, (std::vector<std::string>{m_namespace.stick() + "/"}));
    EXPECT_FALSE(tracker.isOpen());
    LRESULT result = 0;
    // The character message that reached the menu while it was open now gives E_NOINTERFACE, since
    // no menu is open to take it.
    EXPECT_EQ(tracker.forward(WM_MENUCHAR, 0, 0, &result), E_NOINTERFACE);
    // dismissed: nothing carried out
    tracker.setRunner([](HMENU, const QPoint&) { return UINT(0); });
    EXPECT_EQ(tracker.show(0, QPoint(), menu), 0u);
    // One navigation is left from the choice above, so id 0 did not invoke the first entry.
    EXPECT_EQ(m_bar.host->m_navigations.size(), 1u);
    EXPECT_EQ(tracker.show(0, QPoint(), nullptr), 0u);
}

TEST_F(TrelliqMenusTest, MnemonicsMeasuringAndPainting)
{
    CComPtr<IContextMenu> menu = drivesMenu(false);
    CDrivesContextMenu& drives = entriesOf(menu);
    CComQIPtr<IContextMenu3> menu3(menu.p);
    ASSERT_TRUE(menu3);
    LRESULT result = 0;
    // no entry has a mnemonic here: no character picks one
    EXPECT_EQ(menu3->HandleMenuMsg2(WM_MENUCHAR, WPARAM('c') | (WPARAM(MF_POPUP) << 16), 0, &result), E_NOTIMPL);
    EXPECT_EQ(menu3->HandleMenuMsg2(WM_DRAWITEM, 0, 0, &result), E_NOTIMPL);
    EXPECT_EQ(menu3->HandleMenuMsg(0x0111 /* WM_COMMAND */, 0, 0), E_NOTIMPL);

    // separators measure 24 x 10; items by their text, indent and icon column
    const QFont font = CXTPPaintManager::instance().GetRegularFont();
    EXPECT_EQ(drives.measureEntry(2, font), QSize(24, 10));
    const QSize documents = drives.measureEntry(0, font);
    const QSize volume = drives.measureEntry(4, font);
    EXPECT_GE(documents.height(), 20);
    EXPECT_EQ(documents.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("Documents")) + 24);
    // The width is the text plus 20 for one indent level plus 24. "Documents" stands at indent 0
    // and so lacks the 20.
    EXPECT_EQ(volume.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("/")) + 20 + 24);
    // Item id 1 is entry 0, so the message must give the same size as measuring Documents
    // directly.
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, 0};
    EXPECT_EQ(menu3->HandleMenuMsg(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), S_OK);
    EXPECT_EQ(QSize(int(measure.itemWidth), int(measure.itemHeight)), documents);
    // The 7s are markers: had the handler written a size for this item, they would be gone.
    MEASUREITEMSTRUCT outside{ODT_MENU, 0, 0, 7, 7, 0};
    menu3->HandleMenuMsg(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&outside));
    EXPECT_EQ(outside.itemWidth, 7u); // item id 0 is left alone

    // a selected item is painted in the highlight colour with its icon
    QImage image(200, 22, QImage::Format_ARGB32);
    // Starting from transparent means that a highlight pixel found later must come from the paint
    // call.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, 0, ODS_SELECTED, 0, &painter, QRect(0, 0, 200, 22), 0};
        EXPECT_EQ(menu3->HandleMenuMsg(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), S_OK);
    }
    // This pixel lies far to the right of the text and near the top edge, so it shows the
    // background alone.
    EXPECT_EQ(image.pixelColor(190, 2), QApplication::palette().highlight().color());
    // The search covers x 3 to 17 and y 3 to 18, where the icon belongs, and stops at the first
    // pixel that is not highlight. It proves that something was drawn there, not which icon.
    bool hasIconPixels = false;
    for (int y = 3; y < 19 && !hasIconPixels; ++y)
        for (int x = 3; x < 18 && !hasIconPixels; ++x)
            hasIconPixels = image.pixelColor(x, y) != QApplication::palette().highlight().color();
    EXPECT_TRUE(hasIconPixels);
}

TEST(TrelliqLongNamesTest, AVolumeNameLongerThanAPathBufferShowsWhole)
{
    kvEnsureShellTestApplication();
    ScratchFolder scratch;
    std::string mount = scratch.path();
    // The path grows by one folder at a time, because a single folder name may not be this long.
    // It ends at 400 characters or more, well beyond the 260 of MAX_PATH.
    while (mount.size() < 400)
        mount += "/mount-point-folder-" + std::to_string(mount.size());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(mount + "/inside")));
    auto source = std::make_shared<CShellFixtureVolumeSource>();
    // The table has two mounts: the root and the long path. They are the two volumes counted in
    // the drives menu below.
    source->m_mountInfo = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "2 1 8:17 / " + mount + " rw shared:2 - ext4 /dev/sdb1 rw\n";
    source->m_devices["/dev/sdb1"] = {"sdb1", "sdb", false, false};
    source->m_labels["/dev/sdb1"] = "Long";
    // The default table is shared by the whole process, so the previous one is kept and put back
    // at the end.
    const auto previous = CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(source));
    const std::string name = "Long (" + mount + ")";
    {
        // The block ends the bar's life before the old table returns, so the bar works with a
        // single table throughout.
        CTrelliqSupportFixture bar;
        bar.locate(mount + "/inside");
        // The many folders of the mount path collapse into one segment for the volume, and
        // "inside" follows it.
        EXPECT_EQ(bar.names(), (std::vector<std::string>{name, "inside"}));
        bar.support->setFileSystemMode(true);
        CComPtr<IContextMenu> menu;
        ASSERT_EQ(bar.support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IContextMenu, reinterpret_cast<void**>(&menu)),
                  S_OK);
        auto* drives = dynamic_cast<CDrivesContextMenu*>(menu.p);
        ASSERT_NE(drives, nullptr);
        drives->buildEntries();
        // File-system mode lists just the volumes, so "/" is entry 0 and the long one is entry 1.
        ASSERT_EQ(drives->entries().size(), 2u);
        EXPECT_EQ(drives->entries()[1].name, name);
        // the chevron of the volume lists its folder; picking it navigates whole
        const auto items = trelliqMenuOf(bar.support, UIT_CHEVRON, 0);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ(trelliqRunCommand((*items)[0]), S_OK);
        // The full path has to reach the host; a path cut to a fixed buffer on the way would
        // differ here.
        EXPECT_EQ(bar.host->m_navigatedPaths, (std::vector<std::string>{mount + "/inside"}));
    }
    CVolumeTable::setDefaultTable(previous);
}
