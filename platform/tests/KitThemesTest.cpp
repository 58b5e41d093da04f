// The kit's themes and paint manager: the dark theme read from the program's
// resources (Fusion with its palette), a theme the program does not carry,
// the paint manager's colours and fonts from the palette.
#include <kit/CXTPPaintManager.h>
#include <kit/CXTPResourceImages.h>

#include <core/tests/GuiTestSupport.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TEST(KitThemes, DarkThemeComesFromTheProgramsResources)
{
    ensureGuiApplication();
    CXTPResourceImages& images = CXTPResourceImages::instance();
    // Kept to show that a refused theme leaves the application's palette as it was.
    const QColor before = QApplication::palette().color(QPalette::Window);
    EXPECT_FALSE(images.SetHandle("NOSUCHTHEME.INI"));
    // The same file name is accepted below without the leading path, so it is the path that gets
    // this one refused.
    EXPECT_FALSE(images.SetHandle("../OFFICE2007BLACK.INI"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);

    ASSERT_TRUE(images.SetHandle("OFFICE2007BLACK.INI"));
    EXPECT_EQ(images.GetIniName().str(), "OFFICE2007BLACK.INI");
    EXPECT_EQ(images.GetThemeName().str(), "Office 2007 Black");
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Read only after the theme is set, because the paint manager's colours below are compared
    // with the new palette.
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), QColor(0x3c, 0x3c, 0x3c));
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(0xf1, 0xa8, 0x3c));
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), QColor(0x7a, 0x7a, 0x7a));

    CXTPPaintManager& paint = CXTPPaintManager::instance();
    EXPECT_EQ(paint.GetXtremeColor(5), palette.color(QPalette::Base));             // window
    EXPECT_EQ(paint.GetXtremeColor(8), palette.color(QPalette::Text));             // window text
    EXPECT_EQ(paint.GetXtremeColor(14), palette.color(QPalette::HighlightedText)); // highlighted text
    // The highlight is red f1, green a8, blue 3c. A COLORREF holds them as 0x00bbggrr, which gives
    // 3ca8f1, the reverse of the order in QColor.
    EXPECT_EQ(paint.GetXtremeColorRef(13), COLORREF(0x3ca8f1));                    // red in the low byte
    EXPECT_FALSE(paint.GetRegularFont().family().isEmpty());
    EXPECT_FALSE(paint.GetIconFont().family().isEmpty());

    QWidget sample;
    auto* layout = new QVBoxLayout(&sample); // the widgets below belong to the sample
    layout->addWidget(new QLabel(QStringLiteral("Office 2007 Black")));
    layout->addWidget(new QPushButton(QStringLiteral("Refresh")));
    auto* bar = new QProgressBar;
    // A progress bar runs from 0 to 100 by default, so 45 shows both the filled and the empty part
    // in the picture.
    bar->setValue(45);
    layout->addWidget(bar);
    sample.resize(260, 120);
    sample.show();
    // The picture is taken only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample));
    EXPECT_TRUE(saveScreenshot(sample, QStringLiteral("kit_theme_office2007black")));
}

TEST(KitThemes, PaintManagerIsMadeOnFirstUseAndReleased)
{
    ensureGuiApplication();
    // Another test in the same process may already have made the manager, so it is released first;
    // otherwise Exists could be true from the start.
    CXTPPaintManager::Release();
    EXPECT_FALSE(CXTPPaintManager::Exists());
    // This test asks for the instance each time and keeps no reference, because a reference would
    // not outlive Release.
    EXPECT_EQ(CXTPPaintManager::instance().GetCurrentTheme(), 0);
    EXPECT_TRUE(CXTPPaintManager::Exists());
    CXTPPaintManager::instance().SetTheme(6);
    EXPECT_EQ(CXTPPaintManager::instance().GetCurrentTheme(), 6);
    CXTPPaintManager::Release();
    // The theme 6 set before belonged to the released object; the new one starts again at 0.
    EXPECT_EQ(CXTPPaintManager::instance().GetCurrentTheme(), 0);
}
