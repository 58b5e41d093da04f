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
    CXTPStatusBar status;
    EXPECT_FALSE(status.Create(static_cast<QMainWindow*>(nullptr), 0, 59393));
    ASSERT_TRUE(status.Create(&frame, 0x56008200, 59393));
    EXPECT_EQ(frame.statusBar(), status.GetWidget());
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
    control->action()->showStatusText(bar->GetToolBar());
    EXPECT_EQ(status.GetPaneText(0).str(), "Deletes the selected file or folder");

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
    QCoreApplication::setApplicationName(QStringLiteral("KitTest"));
    EXPECT_EQ(CXTWindowPos::ProfileKey("Settings").str(), "Software\\Velmora\\Omnivell for Windows\\KitTest\\Settings");

    CXTWindowPos placement;
    QWidget window;
    int show = 0;
    EXPECT_FALSE(placement.LoadWindowPos(&window, &show)); // nothing saved yet
    window.setGeometry(40, 50, 320, 240);
    ASSERT_TRUE(placement.SaveWindowPos(&window));

    QWidget restored;
    ASSERT_TRUE(placement.LoadWindowPos(&restored, &show));
    EXPECT_EQ(show, 1);
    EXPECT_EQ(restored.size(), QSize(320, 240));
    EXPECT_FALSE(placement.LoadWindowPos(nullptr, &show));
}

TEST(KitFrameExtras, PlacementUnderAChosenKeyKeepsTheScaleAndReadsWhatWasStoredByHand)
{
    ensureGuiApplication();
    ScratchFolder scratch;
    ScopedEnv registry("KORVANE_REGISTRY_DIR", scratch.path());
    const char* keyName = "Software\\KitTest\\Placement";
    const CXTWindowPos placement(keyName, "Geometry", "GeometryScale");
    QWidget window;
    int scale = -1;
    EXPECT_FALSE(placement.RestorePlacement(&window, &scale)); // nothing stored yet
    EXPECT_EQ(scale, 0);
    window.setGeometry(40, 50, 320, 240);
    ASSERT_TRUE(placement.SavePlacement(&window));

    // the values under the chosen names, in their formats: binary geometry, the scale in percent
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key), 0);
    DWORD type = 0, stored = 0, size = sizeof stored;
    EXPECT_EQ(RegQueryValueExA(key, "GeometryScale", nullptr, &type, reinterpret_cast<LPBYTE>(&stored), &size), 0);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(stored, DWORD(window.devicePixelRatioF() * 100.0 + 0.5));
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Geometry", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_NE(RegQueryValueExA(key, "GeometryShowCmd", nullptr, &type, nullptr, &size), 0) << "no show command here";
    RegCloseKey(key);

    QWidget restored;
    ASSERT_TRUE(placement.RestorePlacement(&restored, &scale));
    EXPECT_EQ(scale, int(stored));
    EXPECT_EQ(restored.size(), QSize(320, 240));

    // a placement stored before the scale was kept: restored, its scale not known
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_WRITE, &key), 0);
    ASSERT_EQ(RegDeleteValueA(key, "GeometryScale"), 0);
    RegCloseKey(key);
    scale = -1;
    QWidget older;
    EXPECT_TRUE(placement.RestorePlacement(&older, &scale));
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(older.size(), QSize(320, 240));
}

TEST(KitFrameExtras, PlaceWindowKeepsTheStoredPlacementOnlyWhereItServes)
{
    ensureGuiApplication();
    ScratchFolder scratch;
    ScopedEnv registry("KORVANE_REGISTRY_DIR", scratch.path());
    const CXTWindowPos placement("Software\\KitTest\\Placed", "Geometry", "GeometryScale");
    const QRect screen(0, 0, 1920, 1080);
    {
        QWidget window;
        placement.PlaceWindow(&window, {screen}, 100); // first start
        EXPECT_EQ(QRect(window.pos(), window.size()), QRect(480, 270, 960, 540));
        window.setGeometry(100, 80, 480, 270);
        ASSERT_TRUE(placement.SavePlacement(&window));
    }
    const int now = int(QWidget().devicePixelRatioF() * 100.0 + 0.5);
    QWidget same;
    placement.PlaceWindow(&same, {screen}, now);
    EXPECT_EQ(same.size(), QSize(480, 270)) << "same scale: the user's size";
    QWidget rescaled;
    placement.PlaceWindow(&rescaled, {screen}, now * 2);
    EXPECT_EQ(QRect(rescaled.pos(), rescaled.size()), QRect(480, 270, 960, 540)) << "another scale, too small";
    QWidget elsewhere;
    placement.PlaceWindow(&elsewhere, {QRect(4000, 0, 1280, 1024)}, now);
    EXPECT_EQ(QRect(elsewhere.pos(), elsewhere.size()), QRect(4320, 256, 640, 512)) << "off every screen";
    placement.PlaceWindow(nullptr, {screen}, now); // no window: nothing to do
}
