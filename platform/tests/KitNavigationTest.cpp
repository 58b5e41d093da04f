// The kit's navigation pieces of the rich dialog controls: the tree control
// (handles, deleting, the selection asked before it moves), the shortcut bar
// (items, identifiers, layout, clicks asked before they select), its panes,
// the hyperlink (requests to open, never an opening of its own), the status
// bar of a dialog and the outlook-style bar.
#include <kit/CXTHyperLink.h>
#include <kit/CXTOutBarCtrl.h>
#include <kit/CXTPImageManager.h>
#include <kit/CXTPShortcutBar.h>
#include <kit/CXTPShortcutBarPane.h>
#include <kit/CXTPStatusBar.h>
#include <kit/CXTTreeCtrl.h>

#include <core/tests/GuiTestSupport.h>

#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <vector>

namespace {

// Collects the captions of the top-level items in display order, going from the root item to each
// next sibling. Children are not visited, and an empty tree gives an empty vector.
std::vector<std::string> s_texts(const CXTTreeCtrl& tree)
{
    std::vector<std::string> texts;
    // Handle 0 means no item, so it ends the walk after the last sibling.
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        texts.push_back(tree.GetItemText(item).str());
    return texts;
}

} // namespace

TEST(KitTree, HandlesAddressItemsAndANullHandleDeletesNothing)
{
    ensureGuiApplication();
    CXTTreeCtrl tree;
    const HTREEITEM a = tree.InsertItem("alpha");
    const HTREEITEM b = tree.InsertItem("beta");
    // Position 0 puts this item before the two older ones. Handles are independent of positions,
    // so a and b still address alpha and beta afterwards.
    const HTREEITEM c = tree.InsertItemAt(0, "gamma");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_EQ(s_texts(tree), (std::vector<std::string>{"gamma", "alpha", "beta"}));
    EXPECT_TRUE(tree.SetItemData(b, 7));
    EXPECT_EQ(tree.GetItemData(b), 7);
    // An unknown handle reads as 0, so a caller cannot tell a missing item from one whose data is
    // 0; ItemExists answers that.
    EXPECT_EQ(tree.GetItemData(999), 0);

    EXPECT_FALSE(tree.DeleteItem(0)); // a null item is no item: nothing goes
    EXPECT_FALSE(tree.DeleteItem(12345));
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_FALSE(tree.ItemExists(a));
    EXPECT_FALSE(tree.DeleteItem(a)); // a handle is never reused
    EXPECT_EQ(s_texts(tree), (std::vector<std::string>{"gamma", "beta"}));
    // The new item must not get alpha's old handle, or a caller still holding that handle would
    // reach delta by mistake.
    const HTREEITEM d = tree.InsertItem("delta");
    EXPECT_NE(d, a);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), 0u);
}

TEST(KitTree, TheSelectionMovesOnlyWhenTheOwnerAgrees)
{
    ensureGuiApplication();
    CXTTreeCtrl tree;
    tree.resize(200, 200);
    const HTREEITEM first = tree.InsertItem("first");
    const HTREEITEM second = tree.InsertItem("second");
    std::vector<HTREEITEM> asked, told;
    // Captured by reference, so changing it later changes what the callback answers from then on.
    bool answer = true;
    tree.onSelChanging = [&](HTREEITEM next) {
        asked.push_back(next);
        EXPECT_NE(tree.GetSelectedItem(), next); // asked before anything moved
        return answer;
    };
    tree.onSelChanged = [&](HTREEITEM selected) { told.push_back(selected); };

    EXPECT_TRUE(tree.SelectItem(first));
    EXPECT_EQ(tree.GetSelectedItem(), first);
    answer = false;
    EXPECT_FALSE(tree.SelectItem(second));
    EXPECT_EQ(tree.GetSelectedItem(), first);
    // Both requests were put to the owner, but only the accepted one was reported: asked holds
    // first and second, told holds first alone.
    EXPECT_EQ(asked, (std::vector<HTREEITEM>{first, second}));
    EXPECT_EQ(told, (std::vector<HTREEITEM>{first}));

    // the user's click goes through the same question
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QRect secondRow = tree.visualItemRect(tree.topLevelItem(1));
    // The click goes to the viewport because that is the widget that receives an item view's mouse
    // events, and visualItemRect gives its rectangle in viewport coordinates.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, secondRow.center());
    EXPECT_EQ(tree.GetSelectedItem(), first);
    EXPECT_EQ(asked.back(), second);
    // From the first row the down key would move to the second. The answer is still false, so
    // keyboard moves have to pass the same question as clicks.
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), first);
    answer = true;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, secondRow.center());
    EXPECT_EQ(tree.GetSelectedItem(), second);
    EXPECT_EQ(told.back(), second);

    EXPECT_TRUE(tree.SelectItem(0)); // clearing is never refused
    EXPECT_EQ(tree.GetSelectedItem(), 0u);
}

TEST(KitTree, ImageListIsMadeOnceAtItsFirstSize)
{
    ensureGuiApplication();
    CXTTreeCtrl tree;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    EXPECT_EQ(tree.AddImage(QIcon(pixmap)), -1); // no list yet
    tree.CreateImageList(18, 18);
    // Only the first call counts: the width stays 18, so indices and row heights based on the
    // first size remain valid.
    tree.CreateImageList(32, 32);
    EXPECT_EQ(tree.GetImageWidth(), 18);
    EXPECT_EQ(tree.AddImage(QIcon(pixmap)), 0);
    EXPECT_EQ(tree.AddImage(QIcon(pixmap)), 1);
    // A null icon is refused and gets no index, unlike the two real ones, which got 0 and 1 even
    // though they show the same picture.
    EXPECT_EQ(tree.AddImage(QIcon()), -1);
    // A row must be at least as high as the images, or they would be cut off.
    EXPECT_GE(tree.GetItemHeight(), 18);
}

namespace {

// A bar that records what its selection model is asked and told.
class CRecordingBar : public CXTPShortcutBar {
public:
    bool answer = true;
    std::vector<UINT> asked, clicked;

protected:
    // Records the request before it answers, so refused requests appear in the list as well.
    bool OnSelectionChanging(CXTPShortcutBarItem* next) override
    {
        asked.push_back(next->GetID());
        return answer;
    }
    // Records only the identifier and leaves the selection alone, so a change of selection seen in
    // a test comes from the bar itself.
    void OnItemClicked(CXTPShortcutBarItem* item) override { clicked.push_back(item->GetID()); }
};

} // namespace

TEST(KitShortcutBar, ItemsByPositionAndIdentifier)
{
    ensureGuiApplication();
    CXTPShortcutBar bar;
    bar.resize(200, 300);
    bar.SetItemSize(QSize(200, 30));
    for (UINT id : {10u, 11u, 12u})
        bar.AddItem(id)->SetCaption(CString("item " + std::to_string(id)));
    EXPECT_EQ(bar.GetItemCount(), 3);
    EXPECT_EQ(bar.FindItem(11), bar.GetItem(1));
    // Valid positions here are 0 to 2; the first one past the end gives null.
    EXPECT_EQ(bar.GetItem(3), nullptr);
    // The order 10, 11, 12 becomes 12, 10, 11.
    EXPECT_TRUE(bar.MoveItem(2, 0));
    EXPECT_EQ(bar.GetItem(0)->GetID(), 12u);
    // A target past the last position is refused, not clamped to the end.
    EXPECT_FALSE(bar.MoveItem(0, 3));
    bar.SelectItem(bar.FindItem(11));
    EXPECT_TRUE(bar.RemoveItem(11));
    EXPECT_EQ(bar.GetSelectedItem(), nullptr); // the selected item went with it
    EXPECT_FALSE(bar.RemoveItem(11));
    EXPECT_EQ(bar.GetItemCount(), 2);

    // buttons stand at the bottom under the client pane; lines beyond the expanded count go to the last row
    EXPECT_EQ(bar.GetItemRect(bar.GetItem(1)), QRect(0, 270, 200, 30));
    // With one expanded line, item 0 keeps a full-width row at y = 240 and item 1 shrinks to a 30
    // by 30 button in the last row, which begins at 270.
    bar.SetExpandedLinesCount(1);
    EXPECT_EQ(bar.GetItemRect(bar.GetItem(0)), QRect(0, 240, 200, 30));
    EXPECT_EQ(bar.GetItemRect(bar.GetItem(1)).size(), QSize(30, 30));
    EXPECT_EQ(bar.HitTest(bar.GetItemRect(bar.GetItem(1)).center()), bar.GetItem(1));
    // A height is turned into whole rows of 30: 75 has room for two, and the remaining 15 does not
    // count.
    bar.SetExpandedLinesHeight(75);
    EXPECT_EQ(bar.GetExpandedLinesCount(), 2);
    // A negative height counts as no expanded lines.
    bar.SetExpandedLinesHeight(-5);
    EXPECT_EQ(bar.GetExpandedLinesCount(), 0);
    bar.RemoveAllItems();
    EXPECT_EQ(bar.GetItemCount(), 0);
}

TEST(KitShortcutBar, AClickAsksBeforeItSelectsAndIsToldEitherWay)
{
    ensureGuiApplication();
    CRecordingBar bar;
    bar.resize(200, 200);
    bar.SetItemSize(QSize(200, 30));
    // Created without a parent; AddItem makes it a child of the bar, as the check on parentWidget
    // shows.
    QWidget* pane = new QLabel(QStringLiteral("pane"));
    CXTPShortcutBarItem* first = bar.AddItem(0, pane);
    CXTPShortcutBarItem* second = bar.AddItem(1);
    EXPECT_EQ(pane->parentWidget(), &bar);
    bar.SelectItem(first);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->geometry(), bar.GetClientPaneRect());

    bar.answer = false;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(second).center());
    EXPECT_EQ(bar.GetSelectedItem(), first);
    // Only the click's item 1 is listed. Item 0 was selected through SelectItem before, so a
    // selection made by code does not ask.
    EXPECT_EQ(bar.asked, (std::vector<UINT>{1}));
    // The click is reported even though the selection was refused.
    EXPECT_EQ(bar.clicked, (std::vector<UINT>{1}));

    bar.answer = true;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(second).center());
    EXPECT_EQ(bar.GetSelectedItem(), second);
    EXPECT_FALSE(pane->isVisible()); // the selected item has no client window
    EXPECT_EQ(bar.clicked, (std::vector<UINT>{1, 1}));

    // pressed on one shortcut and released over another selects nothing
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.GetItemRect(first).center());
    // The second item is already selected, so the check below shows that the press alone did not
    // select the first.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.GetItemRect(second).center());
    EXPECT_EQ(bar.GetSelectedItem(), second);
    // Deleted while the bar still lives. A QWidget takes itself out of its parent's children when
    // it is destroyed, so the bar does not delete it a second time.
    delete pane;
}

TEST(KitShortcutBar, PaneStacksItsItemsUnderItsCaption)
{
    ensureGuiApplication();
    CXTPShortcutBar bar;
    // Declared after the bar, so it is destroyed first. Create makes it the bar's child, and if
    // the bar went first it would delete an object that the unique_ptr still owns.
    auto pane = std::make_unique<CXTPShortcutBarPane>();
    ASSERT_TRUE(pane->Create("Folders", &bar));
    EXPECT_EQ(pane->parentWidget(), &bar);
    auto* window = new QLabel(QStringLiteral("content")); // the pane owns it from the next line
    CXTPShortcutBarPaneItem* item = pane->AddItem("", window, 50);
    item->SetHeight(100);
    item->ShowCaption(false);
    pane->resize(180, 240);
    pane->RepositionItems(); // a hidden widget hears of its new size only when shown
    EXPECT_EQ(window->parentWidget(), pane.get());
    EXPECT_GT(window->y(), 0); // under the pane's caption
    // QRect::bottom() is top + height - 1, so 239 is the last row of a pane 240 high. The item
    // reaches it although its own height was set to 100.
    EXPECT_EQ(window->geometry().bottom(), 239); // the last item takes what is left
    // Lays the items out again by itself: the next check expects the window at y = 0 with no
    // further call to RepositionItems.
    pane->ShowCaption(false);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 180, 240));
    EXPECT_EQ(pane->GetPreferredWidth(), 0);
}

namespace {

class CRecordingLink : public CXTHyperLink {
public:
    int requests = 0;

protected:
    // Counts the request in place of opening anything. The true returned here is what lets the
    // link count as visited; the plain link at the end of the test stays unvisited.
    bool GotoURL() override
    {
        ++requests;
        return true;
    }
};

} // namespace

TEST(KitHyperLink, ClicksSpaceAndBmClickRequestTheTarget)
{
    ensureGuiApplication();
    QWidget parent;
    CRecordingLink link;
    ASSERT_TRUE(link.Create("Open the manual", QRect(5, 5, 150, 20), &parent, 120));
    link.SetURL("https://example.invalid/manual");
    EXPECT_EQ(link.GetURL().str(), "https://example.invalid/manual");
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The point is in the link's own coordinates and lies inside its 150 by 20 area.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(link.requests, 1);
    EXPECT_TRUE(link.IsVisited());
    link.setFocus();
    QTest::keyClick(&link, Qt::Key_Space);
    EXPECT_EQ(link.requests, 2);
    link.Click();
    EXPECT_EQ(link.requests, 3);
    // Only the left button requests the target, so the count stays at 3.
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(link.requests, 3);

    CXTHyperLink plain; // the kit itself opens nothing and stays unvisited
    plain.SetURL("https://example.invalid/");
    plain.Click();
    EXPECT_FALSE(plain.IsVisited());
}

TEST(KitStatusBar, ChildBarTakesPanesOneByOne)
{
    ensureGuiApplication();
    CXTPStatusBar status;
    // The cast chooses the overload for an ordinary widget, the one a dialog uses; without a
    // parent it fails.
    EXPECT_FALSE(status.Create(static_cast<QWidget*>(nullptr), 0, 130));
    QWidget dialog;
    ASSERT_TRUE(status.Create(&dialog, 0, 130));
    EXPECT_EQ(status.GetWidget()->parentWidget(), &dialog);
    EXPECT_GT(status.GetWidget()->height(), 0);
    ASSERT_TRUE(status.AddIndicator(0, 0));
    ASSERT_TRUE(status.AddIndicator(1, 1));
    // The first argument is the pane's identifier and the second its position. Position 9 is past
    // the end, so the pane lands at index 2, where GetItemID finds it.
    ASSERT_TRUE(status.AddIndicator(2, 9)); // clamped to the end
    EXPECT_EQ(status.GetCount(), 3);
    EXPECT_EQ(status.GetItemID(2), 2u);
    status.SetPaneText(0, "Ready");
    status.SetPaneText(2, "12 files");
    EXPECT_EQ(status.GetPaneText(0).str(), "Ready"); // a fixed pane, not the message area
    EXPECT_EQ(status.GetPaneText(2).str(), "12 files");
    status.SetPaneWidth(1, 80);
    EXPECT_EQ(status.GetPaneWidth(1), 80);
    // Three panes have the indices 0 to 2, so index 3 names none, and reading it back gives an
    // empty text.
    status.SetPaneText(3, "past the panes"); // ignored
    EXPECT_EQ(status.GetPaneText(3).str(), "");
}

TEST(KitOutBar, FoldersOpenByClick)
{
    ensureGuiApplication();
    CXTOutBarCtrl bar;
    ASSERT_TRUE(bar.Create(QRect(0, 0, 150, 200), nullptr, 140, 0x1FC));
    EXPECT_EQ(bar.GetFlags(), 0x1FCu);
    bar.SetBackColor(0xA56E3A);
    EXPECT_EQ(bar.GetSelFolder(), -1);
    EXPECT_EQ(bar.AddFolder("Tools", 0), 0);
    EXPECT_EQ(bar.AddFolder("Help", 5), 1);
    // The first folder added becomes the selected one; adding the second leaves the selection
    // where it is.
    EXPECT_EQ(bar.GetSelFolder(), 0);
    EXPECT_EQ(bar.GetFolderData(1), 5u);
    // The bar is 200 high, so its last row is 199.
    EXPECT_EQ(bar.GetFolderRect(1).bottom(), 199); // closed folders wait at the bottom
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetFolderRect(1).center());
    EXPECT_EQ(bar.GetSelFolder(), 1);
    // Once selected, folder 1 has its bar directly below that of folder 0, and its area opens
    // beneath it.
    EXPECT_EQ(bar.GetFolderRect(1).top(), bar.GetFolderRect(0).bottom() + 1);
    // The selected folder is the one removed, so the selection passes to the folder that is left.
    EXPECT_TRUE(bar.RemoveFolder(1));
    EXPECT_EQ(bar.GetSelFolder(), 0);
    EXPECT_FALSE(bar.RemoveFolder(3));
    EXPECT_EQ(bar.GetFolderText(0).str(), "Tools");
}
