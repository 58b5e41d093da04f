// The drives pane of the main frame over a fixture mount table: a folder
// chosen in the tree navigates the view once, the view's own navigation
// selects the folder in the tree without navigating again, "noexplorer"
// leaves the tree unmade until the pane is first shown, the pane's state is
// kept, TAB moves the focus between the view and the tree, and a picture of
// the tree beside the view.
#include "AppTestSupport.h"

#include <CFolderTreePane.h>
#include <CMainFrame.h>
#include <CToolbarProgress.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <ShellTestSupport.h>

#include <QApplication>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <filesystem>

using namespace korvane;

namespace {

class FolderTreePaneTest : public KorvaneReportsTest {
protected:
    void SetUp() override
    {
        KorvaneReportsTest::SetUp();
        ScratchFolder::writeFile(m_folder + "/Drafts/outline.odt", std::string(24 * 1024, 'o'));
        ScratchFolder::writeFile(m_folder + "/Drafts/cover.png", std::string(40 * 1024, 'c'));
        ScratchFolder::writeFile(m_folder + "/index.html", std::string(2048, 'i'));
    }

    static QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == name)
                return parent->child(i);
        return nullptr;
    }
};

} // namespace

TEST_F(FolderTreePaneTest, TreeChoiceNavigatesTheViewOnceAndTheViewsNavigationOnlySelectsInTheTree)
{
    auto frame = makeFrame(false);
    CKorvaneView_ActiveX* view = frame->getView();
    ASSERT_TRUE(view->hasControl());
    ASSERT_NE(frame->getTreePane().getTreeCtrl(), nullptr);
    ASSERT_TRUE(frame->getTreePane().getTreeCtrl()->hasControl());
    EXPECT_TRUE(frame->GetCommandBars()->QueryState(ID_TREE_PANE_SWITCH).IsEnabled());
    EXPECT_TRUE(frame->GetCommandBars()->QueryState(ID_TREE_PANE_SWITCH).IsChecked());

    // the tree starts on the start folder; selecting it there navigated nothing
    QTreeWidget* tree = treeWidget(*frame);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitFor([&] { return treeText(*frame) == QStringLiteral("Reports"); }));
    const unsigned atStart = view->navigationCount(); // the view host's own first navigation
    EXPECT_EQ(atStart, 1u);
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));

    // a click on a folder in the tree: one navigation of the view, to that folder
    tree->currentItem()->setExpanded(true);
    QTreeWidgetItem* drafts = childNamed(tree->currentItem(), QStringLiteral("Drafts"));
    ASSERT_NE(drafts, nullptr);
    tree->scrollToItem(drafts);
    const QPoint at = tree->visualItemRect(drafts).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(treeText(*frame), QStringLiteral("Drafts"));
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    EXPECT_EQ(view->getNavigatedPath().str(), m_folder + "/Drafts");
    // the address bar follows the choice
    EXPECT_EQ(addressSegments(*frame).mid(1), (QStringList{"Reports", "Drafts"}));
    // the scan that navigation started ends; nothing asked for another one
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    EXPECT_EQ(view->navigationCount(), atStart + 1);

    // the view goes back by itself: the tree follows, the view is not navigated again
    ASSERT_TRUE(frame->GetCommandBars()->QueryState(ID_NAVIGATE_BACK).IsEnabled());
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_NAVIGATE_BACK));
    EXPECT_EQ(treeText(*frame), QStringLiteral("Reports"));
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    EXPECT_EQ(view->getNavigatedPath().str(), m_folder);

    // and forward again, into a folder the tree had listed but not selected
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_NAVIGATE_FORWARD));
    EXPECT_EQ(treeText(*frame), QStringLiteral("Drafts"));
    EXPECT_EQ(view->navigationCount(), atStart + 1);
    frame->close();
}

TEST_F(FolderTreePaneTest, NoExplorerMakesTheTreeOnlyWhenThePaneIsFirstShownAndThePaneStateIsKept)
{
    {
        auto frame = makeFrame(true);
        CFolderTreePane& pane = frame->getTreePane();
        CXTPCommandBars* bars = frame->GetCommandBars();
        EXPECT_FALSE(pane.isOpen());
        EXPECT_EQ(pane.getTreeCtrl(), nullptr);
        EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("ArborelWnd")), nullptr);
        EXPECT_TRUE(bars->QueryState(ID_TREE_PANE_SWITCH).IsEnabled());
        EXPECT_FALSE(bars->QueryState(ID_TREE_PANE_SWITCH).IsChecked());

        // the view moves while there is no tree: nothing to follow, nothing fails
        frame->getView()->navigate(CString((m_folder + "/2026").c_str()));
        frame->selectTreePath(CString((m_folder + "/2026").c_str()));
        EXPECT_EQ(pane.getTreeCtrl(), nullptr);
        ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
        const unsigned navigations = frame->getView()->navigationCount();

        // the first show makes the tree on the start folder, not on the view's path
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(pane.isOpen());
        ASSERT_NE(pane.getTreeCtrl(), nullptr);
        EXPECT_TRUE(pane.getTreeCtrl()->hasControl());
        EXPECT_TRUE(bars->QueryState(ID_TREE_PANE_SWITCH).IsChecked());
        EXPECT_EQ(treeText(*frame), QStringLiteral("Reports"));
        EXPECT_EQ(frame->getView()->navigationCount(), navigations); // the start folder navigates nothing
        EXPECT_EQ(frame->getView()->getNavigatedPath().str(), m_folder + "/2026");

        // closing and opening again keeps the one tree
        CFolderTreePane::CTreeWindow* made = pane.getTreeCtrl();
        EXPECT_TRUE(bars->Execute(ID_TREE_PANE_SWITCH));
        EXPECT_FALSE(pane.isOpen());
        EXPECT_TRUE(bars->Execute(ID_TREE_PANE_SWITCH));
        EXPECT_TRUE(pane.isOpen());
        EXPECT_EQ(pane.getTreeCtrl(), made);
        EXPECT_TRUE(bars->Execute(ID_TREE_PANE_SWITCH)); // left closed
        frame->close();
    }
    // the next start without the switch keeps the pane as it was left: closed, no tree
    auto frame = makeFrame(false);
    EXPECT_FALSE(frame->getTreePane().isOpen());
    EXPECT_EQ(frame->getTreePane().getTreeCtrl(), nullptr);
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_TREE_PANE_SWITCH));
    ASSERT_NE(frame->getTreePane().getTreeCtrl(), nullptr);
    EXPECT_TRUE(waitFor([&] { return treeText(*frame) == QStringLiteral("Reports"); }));
    frame->close();
}

TEST_F(FolderTreePaneTest, TabMovesTheFocusBetweenTheViewAndTheTree)
{
    auto frame = makeFrame(false);
    QTreeWidget* tree = treeWidget(*frame);
    ASSERT_NE(tree, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CKorvaneView_ActiveX* view = frame->getView();
    auto isInView = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == view || view->isAncestorOf(focus));
    };
    view->setFocus();
    ASSERT_TRUE(waitFor(isInView));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tree); // into the tree, not one further
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(isInView());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tree);

    // with the pane closed the key moves the focus as it always does, never into the tree
    EXPECT_TRUE(frame->GetCommandBars()->Execute(ID_TREE_PANE_SWITCH));
    view->setFocus();
    ASSERT_TRUE(waitFor(isInView));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), tree);
    EXPECT_FALSE(frame->getTreePane().isOpen());
    frame->close();
}

TEST_F(FolderTreePaneTest, PictureOfTheTreeBesideTheViewAfterAScan)
{
    auto frame = makeFrame(false);
    frame->resize(1100, 680);
    QTreeWidget* tree = treeWidget(*frame);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitFor([&] { return treeText(*frame) == QStringLiteral("Reports"); }));
    ASSERT_TRUE(waitFor([&] { return scanDone(*frame); }, 30000));
    // a folder chosen in the tree, scanned into the view
    tree->currentItem()->setExpanded(true);
    QTreeWidgetItem* drafts = childNamed(tree->currentItem(), QStringLiteral("Drafts"));
    ASSERT_NE(drafts, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(drafts).center());
    ASSERT_EQ(frame->getView()->getNavigatedPath().str(), m_folder + "/Drafts");
    ASSERT_TRUE(waitFor([&] { return showsFolder(*frame, m_folder + "/Drafts"); }, 30000));
    ASSERT_TRUE(waitFor([&] {
        QWidget* control = frame->getView()->controlWidget();
        return control && control->isVisible() && tree->isVisible();
    }));
    // the tree sits at the left of the view
    const QPoint treeAt = tree->mapTo(frame.get(), QPoint(0, 0));
    const QPoint viewAt = frame->getView()->mapTo(frame.get(), QPoint(0, 0));
    EXPECT_LT(treeAt.x(), viewAt.x());
    EXPECT_TRUE(saveScreenshot(*frame, QStringLiteral("korvane_tree_beside_view")));
    frame->close();
}
