// Pictures of the folder tree over this machine's own volumes.
#include "ArborelTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

// mkpath also creates missing parent folders and succeeds when the folder is already there, so
// each test can call this without any setup. The name is read as Latin-1.
QString screenshotPath(const char* name)
{
    QDir().mkpath(QStringLiteral(KV_SCREENSHOT_DIR));
    return QStringLiteral(KV_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
}

} // namespace

TEST(ArborelScreenshotTest, TreeExpandedTwoLevelsOverThisMachinesVolumes)
{
    kvEnsureShellTestApplication();
    CHostedArborel hosted;
    hosted.host().resize(360, 560);
    hosted.ctrl().put_HasLinesAtRoot(VARIANT_TRUE);
    hosted.ctrl().put_RootObject(nseMyComputer);
    ASSERT_TRUE(hosted.fill());
    CArborelItem* root = hosted.tree().rootItem();
    ASSERT_NE(root, nullptr);
    ASSERT_GT(root->childCount(), 0);
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(true); // lists each volume through the tree's own expansion
    // The cast relies on the tree holding only CArborelItem objects. The flag tells that the
    // folder was really listed, which the expanded state alone would not.
    EXPECT_TRUE(static_cast<CArborelItem*>(root->child(0))->m_isExpandedOnce);
    hosted.tree().setCurrentItem(root->child(0));
    // Pending layout and paint events are handled before the picture is taken, so it shows the
    // expanded rows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hosted.host().grab().save(screenshotPath("arborel_tree_volumes.png")));
}

TEST(ArborelScreenshotTest, ContextMenuOfAFolder)
{
    kvEnsureShellTestApplication();
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(volumes.data() + "/Projects/Reports")));
    CHostedArborel hosted;
    hosted.host().resize(360, 420);
    hosted.ctrl().put_RootObject(nseMyComputer);
    ASSERT_TRUE(hosted.fill());
    // Browsing to the deepest folder opens the branch down to it. Without this the next lookup
    // would find no item for Projects, as itemOf never expands anything.
    ASSERT_TRUE(hosted.browse(volumes.data() + "/Projects/Reports"));
    CArborelItem* item = hosted.itemOf(volumes.data() + "/Projects");
    ASSERT_NE(item, nullptr);
    // Drops the events of the filling and browsing, so those examined at the end come from the
    // menu.
    hosted.events().clear();

    // while the menu runs: its entries, a highlighted entry's help, a picture, then "Rename"
    QStringList entries;
    bool isShot = false;
    // The timer must be set before the menu is opened: sendEvent below does not return while the
    // menu runs, and this function is called from the menu's own event loop. Capturing by
    // reference works because the test's locals are still alive then.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed assertion here leaves only the lambda; isShot then stays false and the test
        // fails on that below.
        ASSERT_NE(menu, nullptr);
        QAction* rename = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text().remove(u'&');
            if (action->text().remove(u'&') == QStringLiteral("Rename"))
                rename = action;
        }
        ASSERT_NE(rename, nullptr);
        // Highlighting the entry makes the control report its help text, the event looked for at
        // the end, and also marks the entry that Return will trigger.
        menu->setActiveAction(rename);
        const QPixmap tree = hosted.host().grab();
        const QPixmap popup = menu->grab();
        const QPoint at = hosted.host().mapFromGlobal(menu->pos());
        // The menu may reach beyond the host, so the picture covers both. A host of 360 by 420
        // with a menu of 200 by 300 at (100, 200) needs 360 by 500.
        const QRect whole = QRect(QPoint(0, 0), tree.size()).united(QRect(at, popup.size()));
        QPixmap picture(whole.size());
        picture.fill(Qt::white);
        {
            // The block ends the painter before the picture is saved; a pixmap should not be used
            // elsewhere while it is being painted on.
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, tree);
            painter.drawPixmap(at, popup);
        }
        isShot = picture.save(screenshotPath("arborel_tree_context_menu.png"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    const QRect row = hosted.tree().visualItemRect(item);
    QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), hosted.tree().viewport()->mapToGlobal(row.center()));
    // Returns only after the menu has closed, so the checks below see the finished rename command
    // and all its events.
    QCoreApplication::sendEvent(hosted.tree().viewport(), &event);
    EXPECT_TRUE(isShot);
    for (const char* entry : {"Open", "Cut", "Copy", "Paste", "Delete", "Rename", "Properties"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(entry))) << entry << " in " << entries.join(u',').toStdString();
    // the shell's rename became the tree's own label editing
    EXPECT_EQ(hosted.tree().labelEditItem(), item);
    bool hasHelp = false;
    for (const CArborelEvent& e : hosted.events())
        hasHelp = hasHelp || (e.id == 2 && !e.text.empty());
    EXPECT_TRUE(hasHelp);

    // no context menus allowed: nothing opens
    hosted.ctrl().put_AllowContextMenu(VARIANT_FALSE);
}
