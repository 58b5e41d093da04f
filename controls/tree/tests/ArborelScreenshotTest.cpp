// Pictures of the folder tree over this machine's own volumes.
#include "ArborelTestSupport.h"

#include <QDir>

namespace {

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
    EXPECT_TRUE(static_cast<CArborelItem*>(root->child(0))->m_isExpandedOnce);
    hosted.tree().setCurrentItem(root->child(0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hosted.host().grab().save(screenshotPath("arborel_tree_volumes.png")));
}
