// A frame's status bar (message pane showing command descriptions, fixed
// panes) and its placement kept in the registry profile.
#include "ScratchFolder.h"

#include <Registry.h>
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPFrameWnd.h>
#include <kit/CXTPStatusBar.h>
#include <kit/CXTWindowPos.h>

#include <core/tests/GuiTestSupport.h>

TEST(KitFrameExtras, StatusBarPanes)
{
    ensureGuiApplication();
    CXTPFrameWnd frame;
    // The cast picks the overload for a main window. Create also takes a plain QWidget parent, so
    // a bare nullptr would not say which one is meant.
    CXTPStatusBar status;
    EXPECT_FALSE(status.Create(static_cast<QMainWindow*>(nullptr), 0, 59393));
    ASSERT_TRUE(status.Create(&frame, 0x56008200, 59393));
    EXPECT_EQ(frame.statusBar(), status.GetWidget());
    // The separator comes first and makes pane 0 the message pane; 4711 becomes the fixed pane at
    // index 1.
    const UINT indicators[] = {ID_SEPARATOR, 4711};
    ASSERT_TRUE(status.SetIndicators(indicators, 2));
    EXPECT_EQ(status.GetCount(), 2);
    status.SetPaneText(1, "cache 3 MB");
    EXPECT_EQ(status.GetPaneText(1).str(), "cache 3 MB");
    status.SetPaneText(0, "Ready");
    EXPECT_EQ(status.GetPaneText(0).str(), "Ready");

    // a control's description shows in the message pane while the mouse is over it
    ASSERT_TRUE(frame.InitCommandBars());
    CXTPToolBar* bar = frame.GetCommandBars()->Add("Tools", xtpBarTop);
    CXTPControl* control = bar->GetControls()->Add(xtpControlButton, 181, "Delete");
    control->SetDescription("Deletes the selected file or folder");
    // Stands in for the mouse over the button. Qt sends a status tip event to the toolbar, and it
    // climbs the parents up to the frame, so the toolbar has to sit inside the frame.
    control->action()->showStatusText(bar->GetToolBar());
    EXPECT_EQ(status.GetPaneText(0).str(), "Deletes the selected file or folder");

    // The test never shows the frame, so IsVisible has to report the bar's own setting and not
    // whether it can be seen on the screen.
    status.SetVisible(false);
    EXPECT_FALSE(status.IsVisible());
    status.SetVisible(true);
    EXPECT_TRUE(status.IsVisible());
}

TEST(KitFrameExtras, PlacementIsKeptInTheRegistryProfile)
{
    ensureGuiApplication();
    ScratchFolder scratch;
    ScopedEnv registry("KORVANE_REGISTRY_DIR", scratch.path());
    // Has to come before the key is built, because the application name is one of the key's parts.
    QCoreApplication::setApplicationName(QStringLiteral("KitTest"));
    EXPECT_EQ(CXTWindowPos::ProfileKey("Settings").str(), "Software\\Velmora\\Omnivell for Windows\\KitTest\\Settings");

    CXTWindowPos placement;
    QWidget window;
    // Starts at 0, so the 1 expected after the second load must have been written by that load.
    int show = 0;
    EXPECT_FALSE(placement.LoadWindowPos(&window, &show)); // nothing saved yet
    window.setGeometry(40, 50, 320, 240);
    ASSERT_TRUE(placement.SaveWindowPos(&window));

    QWidget restored;
    ASSERT_TRUE(placement.LoadWindowPos(&restored, &show));
    EXPECT_EQ(show, 1);
    EXPECT_EQ(restored.size(), QSize(320, 240));
    // A placement is stored by now, so only the null window can make this load fail.
    EXPECT_FALSE(placement.LoadWindowPos(nullptr, &show));
}
