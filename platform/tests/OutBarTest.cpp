// The kit's outlook-style bar: folders added and removed with their captions
// and data, the selection kept on its folder, the folder bars laid out above
// and below the selected folder's area, and a click selecting a folder.
#include <kit/CXTOutBarCtrl.h>

#include <core/tests/GuiTestSupport.h>

TEST(OutBarTest, FoldersSelectionAndLayout)
{
    ensureGuiApplication();
    CXTOutBarCtrl bar;
    bar.resize(160, 240);
    bar.SetBackColor(0xA56E3A);
    EXPECT_EQ(bar.GetSelFolder(), -1);
    EXPECT_EQ(bar.AddFolder(QStringLiteral("Tools"), 7), 0);
    EXPECT_EQ(bar.AddFolder(QStringLiteral("Views"), 0), 1);
    EXPECT_EQ(bar.AddFolder(QStringLiteral("Help"), 0), 2);
    EXPECT_EQ(bar.GetFolderData(0), 7u);
    EXPECT_EQ(bar.GetSelFolder(), 0);

    // the selected folder's bar on top, the later ones at the bottom
    EXPECT_EQ(bar.GetFolderRect(0).top(), 0);
    EXPECT_EQ(bar.GetFolderRect(2).bottom(), bar.height() - 1);
    EXPECT_LT(bar.GetFolderRect(0).bottom(), bar.GetFolderRect(1).top());
    EXPECT_TRUE(bar.GetFolderRect(3).isNull());

    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetFolderRect(2).center());
    EXPECT_EQ(bar.GetSelFolder(), 2);
    EXPECT_EQ(bar.GetFolderRect(2).top(), 2 * bar.GetFolderRect(0).height()); // moved up under the others
    // the area below the bars shows the background colour
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(80, bar.height() - 5), QColor(0x3A, 0x6E, 0xA5));

    bar.RemoveFolder(0);
    EXPECT_EQ(bar.GetSelFolder(), 1); // still "Help"
    EXPECT_EQ(bar.GetFolderText(1), QStringLiteral("Help"));
    bar.RemoveFolder(1);
    bar.RemoveFolder(0);
    EXPECT_EQ(bar.GetFolderCount(), 0);
    EXPECT_EQ(bar.GetSelFolder(), -1);
    bar.RemoveFolder(0); // nothing there
}
