// Progress displays: the progress toolbar (captions, bars, cancel button),
// the pane toolbar with its refresh button placed in a container's tab row,
// the module's registry feeding every display, host mode, and a frame that
// goes while pane toolbars are still made. Screenshots mid-progress.
#include <framework/testing/KvFrameworkTestEnv.h> // COM headers before Qt's keyword macros

#include <CAPrgTmp.h>
#include <CAprman.h>
#include <CKorvaneViewModule.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CToolbarProgress.h>

#include <core/tests/GuiTestSupport.h>
#include <kit/CKitResources.h>
#include <kit/CXTPFrameWnd.h>

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Only the address of this empty function is used: SetUp hands it to the module's constructor as a
// plain pointer, and no test calls it.
void s_anchor() {}

// A display that writes down what it gets.
class CRecordingDisplay : public IAPrg {
public:
    // The log is held by reference, so displays built on the same vector write into one sequence
    // and a test can check the order between them. The vector must outlive the displays, which is
    // why tests declare it first.
    explicit CRecordingDisplay(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void layout(QWidget*) override { m_log.push_back(m_name + " layout"); }
    // Progress is written as a whole percentage, cut rather than rounded: 0.5 becomes 50, and the
    // idle value -1.0 becomes -100.
    void setFolderProgress(double p) override { m_log.push_back(m_name + " folder " + std::to_string(int(p * 100))); }
    void setDrivesProgress(double p) override { m_log.push_back(m_name + " drives " + std::to_string(int(p * 100))); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Gives each test a registered loader module, a published translation, a live view module and
// plain icons. The tests reach the module's own registry through m_module, while the registry test
// builds a separate one.
class ProgressDisplaysTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the application must exist before the pixmaps below,
        // because QPixmap needs a running QGuiApplication.
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
        // A failed assertion here leaves SetUp and skips the test body, but TearDown still runs.
        // Its resets then act on null pointers, which does no harm.
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
        // the host's translation object, published before the control's library loads
        m_translation = std::make_unique<CSharedTranslation<COmnivellLocalization>>();
        m_translation->load("");
        m_module = std::make_unique<CKorvaneViewModule>(reinterpret_cast<const void*>(&s_anchor));
        // Plain red and green squares stand for the cancel and refresh icons, so the tests need no
        // real icon resources and the two buttons can be told apart in the screenshots.
        QPixmap cancel(16, 16), refresh(16, 16);
        cancel.fill(QColor(0xc6, 0x28, 0x28));
        refresh.fill(QColor(0x2e, 0x7d, 0x32));
        for (UINT id : {171u, kProgressCancelIconId})
            CKitResources::instance().addIcon(id, QIcon(cancel));
        CKitResources::instance().addIcon(kRefreshIconId, QIcon(refresh));
    }
    void TearDown() override
    {
        // The module goes before the translation, the reverse of SetUp, so the translation stays
        // published for as long as the module lives. The icons are dropped next and the base
        // fixture ends last.
        m_module.reset();
        m_translation.reset();
        CKitResources::instance().clear();
        KvFrameworkTest::TearDown();
    }

    static bool shown(CXTPToolBar& bar, UINT id)
    {
        // A control that is missing from the bar counts as not shown, so a false result alone does
        // not prove that the control exists.
        CXTPControl* control = bar.GetControls()->FindControl(id);
        return control && control->IsVisible();
    }
    static bool groupStart(CXTPToolBar& bar, UINT id)
    {
        CXTPControl* control = bar.GetControls()->FindControl(id);
        return control && control->GetBeginGroup();
    }

    std::unique_ptr<CSharedTranslation<COmnivellLocalization>> m_translation;
    // Declared after the translation, so even without the explicit resets the module would be
    // destroyed first.
    std::unique_ptr<CKorvaneViewModule> m_module;
};

} // namespace

TEST(ProgressBarPosition, IsTheFractionOfAThousand)
{
    // The position is progress times 1000 with the fraction cut off: 0.9999 gives 999.9 and so
    // 999, which keeps the bar short of full until the work is really done. Negative values mean
    // no scan and give 0.
    const std::pair<double, int> kCases[] = {{0.37, 370}, {0.0, 0}, {1.0, 1000}, {-0.5, 0}, {0.9999, 999}, {-1.0, 0}};
    for (const auto& [progress, position] : kCases) {
        SCOPED_TRACE(progress);
        EXPECT_EQ(CToolbarProgress::s_barPosition(progress), position);
    }
}

TEST_F(ProgressDisplaysTest, ToolbarShowsOnlyTheRunningScans)
{
    CXTPFrameWnd frame;
    frame.resize(560, 80);
    ASSERT_TRUE(frame.InitCommandBars());
    CXTPToolBar* bar = frame.GetCommandBars()->Add("Toolbar", xtpBarTop);
    // 115 is the command id under which the cancel button is looked up below, and 171 is the icon
    // id that SetUp filled with the red square.
    CToolbarProgress progress(115, 171);
    EXPECT_FALSE(progress.isCreated());
    progress.setFolderProgress(0.2); // before creation: only remembered
    ASSERT_TRUE(progress.create(bar));
    // The 0.2 set before creation has reached the new bar as 200 of 1000, so create applies
    // remembered values and not only later ones.
    EXPECT_EQ(progress.getFolderBar()->value(), 200);
    progress.setFolderProgress(-1.0);

    EXPECT_EQ(bar->GetControls()->FindControl(kProgressFolderCaptionId)->GetCaption().str(), "Folder:");
    EXPECT_EQ(bar->GetControls()->FindControl(kProgressDrivesCaptionId)->GetCaption().str(), "All drives:");
    EXPECT_TRUE(bar->GetControls()->FindControl(kProgressDrivesCaptionId)->IsItemDefault());
    EXPECT_EQ(bar->GetControls()->FindControl(115)->GetTooltip().str(), "Cancel the analysis");
    EXPECT_FALSE(bar->GetControls()->FindControl(115)->action()->icon().isNull());
    // With both values negative, the captions, the bars and the cancel button are all hidden,
    // although the controls stay in the bar and can still be found.
    for (UINT id : {kProgressFolderCaptionId, kProgressFolderBarId, kProgressDrivesCaptionId, kProgressDrivesBarId, 115u})
        EXPECT_FALSE(shown(*bar, id)) << id;

    // only the all-drives scan runs: its caption starts the group
    progress.setDrivesProgress(0.62);
    EXPECT_TRUE(shown(*bar, kProgressDrivesBarId));
    // The group start belongs to the first visible caption. It sits on the drives caption while
    // that scan runs alone and moves to the folder caption once the folder scan appears, as
    // checked further down.
    EXPECT_TRUE(groupStart(*bar, kProgressDrivesCaptionId));
    EXPECT_TRUE(shown(*bar, 115));

    progress.setFolderProgress(0.37);
    EXPECT_EQ(progress.getFolderBar()->value(), 370);
    EXPECT_EQ(progress.getDrivesBar()->value(), 620);
    EXPECT_TRUE(shown(*bar, kProgressFolderCaptionId));
    EXPECT_TRUE(groupStart(*bar, kProgressFolderCaptionId));
    EXPECT_FALSE(groupStart(*bar, kProgressDrivesCaptionId));
    // The window is shown only now, for the screenshot. The checks above already passed without
    // it, so they read the controls' own state and not what is on screen.
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(saveScreenshot(*bar->GetWidget(), QStringLiteral("progress_toolbar_mid_progress")));

    progress.setDrivesProgress(-1.0);
    // Any negative value ends a display, not just -1.0: here -0.5 hides the folder controls as
    // well, and with both scans gone the cancel button follows.
    progress.setFolderProgress(-0.5);
    for (UINT id : {kProgressFolderCaptionId, kProgressFolderBarId, kProgressDrivesCaptionId, kProgressDrivesBarId, 115u})
        EXPECT_FALSE(shown(*bar, id)) << id;
    EXPECT_FALSE(progress.create(nullptr));
}

TEST_F(ProgressDisplaysTest, RegistryFeedsEveryDisplayInOrder)
{
    // This registry is local to the test, so nothing registered with the module can add lines to
    // the log.
    CAprman registry;
    std::vector<std::string> log;
    CRecordingDisplay a(log, "a"), b(log, "b");
    registry.registerDisplay(&a);
    registry.setFolderProgress(0.0); // a scan starts
    registry.setFolderProgress(0.5);
    // Registering sends the current drives value and then the folder value to the new display
    // alone, hence "b drives -100" and "b folder 50" in the expected log, with no repeated lines
    // for a.
    registry.registerDisplay(&b); // registered mid-scan: shows the current values at once
    registry.setDrivesProgress(0.25);
    registry.layout(nullptr);
    registry.unregisterDisplay(&a);
    registry.unregisterDisplay(&a); // gone already: ignored
    registry.setFolderProgress(-1.0);
    // Read in order: two lines for registering a, its two folder values, two lines for b joining,
    // then the drives value and the layout for both in order of registration. After a has left,
    // only b hears the final -1.0.
    const std::vector<std::string> want = {"a drives -100", "a folder -100", "a folder 0",  "a folder 50",
                                           "b drives -100", "b folder 50",   "a drives 25", "b drives 25",
                                           "a layout",      "b layout",      "b folder -100"};
    EXPECT_EQ(log, want);

    log.clear();
    registry.registerDisplay(&b); // duplicates are kept, and removed together
    registry.forEach([&](IAPrg*) { log.push_back("each"); });
    // b was still registered, so it is now in the list twice. Registering again logged two lines
    // (drives and folder), and forEach visits both entries for two more.
    EXPECT_EQ(log.size(), 2u + 2u);
    registry.unregisterDisplay(&b);
    log.clear();
    registry.setDrivesProgress(0.1);
    EXPECT_TRUE(log.empty());
}

TEST_F(ProgressDisplaysTest, PaneToolbarSitsInTheTabRowAndFollowsTheScans)
{
    QTabWidget container;
    container.setTabPosition(QTabWidget::South);
    container.addTab(new QLabel(QStringLiteral("Summary")), QStringLiteral("Summary"));     // owned by the tabs
    container.addTab(new QLabel(QStringLiteral("Contents")), QStringLiteral("Contents"));   // owned by the tabs
    container.resize(560, 200);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));

    // Set before the display exists, so the 0.45 below can only have come from the registry at the
    // moment the display registered itself.
    m_module->getProgressDisplays().setFolderProgress(0.45); // a scan runs already
    CAPrgTmp::CRegisterer display;
    EXPECT_EQ(display.getProgress().getFolderProgress(), 0.45);
    EXPECT_FALSE(display.isCreated()); // no container yet: the value is only remembered
    // Layout with a container is what creates the toolbar. The remembered folder value then shows
    // as 450, and the drives value sent afterwards as 800.
    display.layout(&container);
    ASSERT_TRUE(display.isCreated());
    m_module->getProgressDisplays().setDrivesProgress(0.8);

    CMyToolbar& toolbar = display.getToolbar();
    QToolBar* bar = toolbar.GetToolBar();
    EXPECT_EQ(bar->parentWidget(), &container);
    EXPECT_TRUE(toolbar.IsVisible());
    EXPECT_EQ(display.getProgress().getFolderBar()->value(), 450);
    EXPECT_EQ(display.getProgress().getDrivesBar()->value(), 800);
    EXPECT_FALSE(shown(toolbar, kRefreshCommandId)); // a folder scan runs
    // The bar starts 21 pixels above the container's lower edge, at y 179 for a height of 200,
    // which puts it in the row of the tabs at the bottom.
    EXPECT_EQ(bar->y(), container.height() - 21);
    // QRect's bottom and right are the last pixels inside the rectangle, so one is added before
    // comparing them with a height or width.
    EXPECT_LE(bar->geometry().bottom() + 1, container.height());
    EXPECT_GE(bar->x(), CAPrgTmp::s_tabsLength(&container));
    EXPECT_GT(CAPrgTmp::s_tabsLength(&container), 0);
    EXPECT_EQ(bar->geometry().right() + 1, container.width());
    EXPECT_TRUE(saveScreenshot(container, QStringLiteral("progress_pane_toolbar_mid_progress")));

    // Only the folder scan ends here. The drives scan still stands at 0.8, so the refresh button
    // depends on the folder scan alone.
    m_module->getProgressDisplays().setFolderProgress(-1.0);
    EXPECT_TRUE(shown(toolbar, kRefreshCommandId));
    EXPECT_EQ(toolbar.GetControls()->FindControl(kRefreshCommandId)->GetCaption().str(), "  Refresh");

    // too narrow for the toolbar beside the tabs: hidden until there is room again
    container.resize(200, 200);
    // The test calls layout itself after each resize, since that call is where the room beside the
    // tabs is measured and the toolbar hidden or shown again.
    display.layout(&container);
    EXPECT_FALSE(toolbar.IsVisible());
    container.resize(560, 200);
    display.layout(&container);
    EXPECT_TRUE(toolbar.IsVisible());
}

TEST_F(ProgressDisplaysTest, HostModeKeepsTheBarsHidden)
{
    QWidget container;
    container.resize(400, 100);
    CAPrgTmp::CRegisterer display;
    display.layout(&container);
    // Switched before any progress is sent: the values 0.3 and 0.6 then never reach the display,
    // which keeps -1.0 for both. The refresh button stays visible because no folder scan is seen.
    m_module->setStandalone(false);
    m_module->getProgressDisplays().setFolderProgress(0.3);
    m_module->getProgressDisplays().setDrivesProgress(0.6);
    EXPECT_EQ(display.getProgress().getFolderProgress(), -1.0);
    EXPECT_EQ(display.getProgress().getDrivesProgress(), -1.0);
    EXPECT_FALSE(shown(display.getToolbar(), kProgressFolderBarId));
    EXPECT_FALSE(shown(display.getToolbar(), kProgressCancelCommandId));
    EXPECT_TRUE(shown(display.getToolbar(), kRefreshCommandId));
}

TEST_F(ProgressDisplaysTest, ToolbarsMadeAfterTheFrameWentTakeNoDeadOwner)
{
    QWidget container;
    container.resize(400, 100);
    auto frame = std::make_unique<CXTPFrameWnd>();
    m_module->setLastFrame(frame.get());
    CAPrgTmp first;
    first.layout(&container);
    // The cast picks the frame's command target base, so that both sides of the comparison are
    // pointers to the same base object.
    EXPECT_EQ(first.getToolbar().getOwnCommandBars()->GetOwner(), static_cast<IXTPCommandTarget*>(frame.get()));
    // The first toolbar outlives the frame, so its owner is cleared by hand before the frame is
    // destroyed.
    first.getToolbar().getOwnCommandBars()->SetOwner(nullptr); // its frame goes below

    frame.reset();
    // Destroying the frame also clears the module's record of it, and that is why the toolbar made
    // next gets a null owner.
    EXPECT_EQ(m_module->getLastFrame(), nullptr);
    CAPrgTmp later;
    later.layout(&container);
    EXPECT_EQ(later.getToolbar().getOwnCommandBars()->GetOwner(), nullptr);
    // its commands reach nobody, and nothing freed is touched (ASan watches)
    EXPECT_FALSE(later.getToolbar().getOwnCommandBars()->Execute(kProgressCancelCommandId));
}
