// What the main frame makes of its command bars: the controls it supplies
// (layout menu button, zoom slider, zoom caption), their captions and flags,
// resetting a bar, the customize dialog; and the frame's other hooks: the
// path the view shows going to the tree and the address bar, help requests.
#include "AppTestSupport.h"

#include <CCJSlider.h>
#include <CContextHelpHelper.h>
#include <CMainFrame.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <kit/CXTPCustomizeSheet.h>
#include <kit/CXTPPopupBar.h>
#include <kit/CXTPToolBar.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>

using namespace korvane;

namespace {

// A frame that records where the paths of the view go.
class RecordingFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    // Both overrides write to one list with a tag in front, so a test can check the order across
    // the two hooks and not just their paths. The base versions are not called, so the frame's own
    // handling of the path does not run here.
    void selectTreePath(const CString& path) override { calls.push_back("tree " + path.str()); }
    void setAddressPath(const CString& path) override { calls.push_back("address " + path.str()); }
    std::vector<std::string> calls;
};

class FrameBarControlsTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the next steps use m_scratch; the resources are
        // registered before the frame that shows their texts is created.
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        m_folder = m_scratch / "Fixture";
        std::filesystem::create_directories(m_folder + "/sub");
        ScratchFolder::writeFile(m_folder + "/sub/a.bin", std::string(2048, 'a'));
        // The start path gets a trailing slash that m_folder lacks. The path test below depends on
        // that: going up reports m_folder bare.
        m_frame = std::make_unique<RecordingFrame>(CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        // A failed ASSERT in SetUp makes the test framework skip the test body but still run
        // TearDown, by which time m_frame is set.
        ASSERT_TRUE(m_frame->create());
        m_frame->showMainWindow();
        m_frame->connectViewProgress();
    }

    void TearDown() override
    {
        // The frame is closed before the base class tears down what was set up ahead of it, the
        // reverse order of SetUp.
        closeFrame(m_frame);
        KorvaneAppTest::TearDown();
    }

    CXTPToolBar* viewToolBar() const { return viewToolBarOf(*m_frame); }

    // The texts come in bar order, so comparing two results checks the order of the controls as
    // well. It takes the common bar type because the tests pass it toolbars, the layout button's
    // popup and the customize categories.
    static std::vector<std::string> captions(const CXTPCommandBar* bar)
    {
        std::vector<std::string> result;
        for (int i = 0; i < bar->GetControls()->GetCount(); ++i)
            result.push_back(bar->GetControls()->GetAt(i)->GetCaption().str());
        return result;
    }

    std::string m_folder;
    std::unique_ptr<RecordingFrame> m_frame;
};

} // namespace

TEST_F(FrameBarControlsTest, TheFrameSuppliesAndAdjustsTheViewToolbarsControls)
{
    CXTPToolBar* bar = viewToolBar();
    ASSERT_NE(bar, nullptr);
    const CXTPControls* controls = bar->GetControls();

    CXTPControl* layout = controls->FindControl(ID_LAYOUT_BUTTON);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetType(), xtpControlButtonPopup);
    EXPECT_EQ(layout->GetCaption().str(), "Layout");
    ASSERT_NE(layout->GetCommandBar(), nullptr);
    EXPECT_EQ(captions(layout->GetCommandBar()),
              (std::vector<std::string>{"Standard Layout", "Compact Layout", "Chart Layout",
                                        "Load Layout from File...", "Save Layout to File..."}));
    // the layout commands have no handler in the program: shown disabled
    EXPECT_FALSE(m_frame->GetCommandBars()->QueryState(174).IsEnabled());
    EXPECT_FALSE(m_frame->GetCommandBars()->QueryState(ID_ZOOM_FIT).IsEnabled());

    CXTPControl* caption = controls->FindControl(ID_ZOOM_CAPTION);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetType(), xtpControlLabel);
    EXPECT_EQ(caption->GetCaption().str(), "Zoom:");
    CXTPControl* fit = controls->FindControl(ID_ZOOM_FIT);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->GetCaption().str(), "Fit");
    EXPECT_EQ(fit->GetStyle(), xtpButtonIconAndCaption);
    // Bit 0 of the flags is set on the three zoom controls and clear on the layout button, so the
    // check would notice a flag given to the whole bar.
    for (UINT id : {ID_ZOOM_FIT, ID_ZOOM_SLIDER, ID_ZOOM_CAPTION}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(controls->FindControl(id)->GetFlags() & 1u);
    }
    EXPECT_FALSE(layout->GetFlags() & 1u);
    // The spacers share one id, and FindControl returns a single control, so they have to be
    // counted by index.
    int spacers = 0;
    for (int i = 0; i < controls->GetCount(); ++i)
        if (controls->GetAt(i)->GetID() == ID_SPACER) {
            ++spacers;
            EXPECT_EQ(controls->GetAt(i)->GetWidth(), 8);
        }
    EXPECT_EQ(spacers, 8);
    // the chart and page buttons carry their icons
    EXPECT_FALSE(controls->FindControl(150)->action()->icon().isNull());
    EXPECT_FALSE(controls->FindControl(152)->action()->icon().isNull());
}

TEST_F(FrameBarControlsTest, ResettingTheViewToolbarMakesItsControlsAgain)
{
    CXTPToolBar* bar = viewToolBar();
    ASSERT_NE(bar, nullptr);
    // This list is taken while the bar is whole; comparing it after the reset also shows that the
    // removed control is back in its old place.
    const std::vector<std::string> before = captions(bar);
    CCJSlider* slider = m_frame->getZoomSlider();
    ASSERT_NE(slider, nullptr);
    // a bar that has lost a control comes back whole
    bar->GetControls()->Remove(bar->GetControls()->FindControl(150));
    ASSERT_TRUE(m_frame->GetCommandBars()->ResetBar(bar));
    EXPECT_EQ(captions(bar), before);
    // The slider is asked for again because a reset makes new controls, so a pointer taken earlier
    // may no longer be valid. The frame has to hand out the very control that now sits in the bar.
    CCJSlider* again = m_frame->getZoomSlider();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bar->GetControls()->FindControl(ID_ZOOM_SLIDER), again);
    EXPECT_EQ(again->GetWidth(), 100);
    // Five is the number of layout commands listed in the first test; a popup filled a second time
    // without being emptied would hold ten.
    EXPECT_EQ(bar->GetControls()->FindControl(ID_LAYOUT_BUTTON)->GetCommandBar()->GetControls()->GetCount(), 5);
    for (const std::string& text : captions(bar))
        EXPECT_EQ(text.find("Korvane.["), std::string::npos) << text;
    EXPECT_FALSE(m_frame->GetCommandBars()->ResetBar(nullptr));
}

TEST_F(FrameBarControlsTest, CustomizeDialogListsTheMenusCommandsAndANewMenuCategory)
{
    CXTPCommandBars* bars = m_frame->GetCommandBars();
    EXPECT_TRUE(bars->QueryState(ID_CUSTOMIZE).IsEnabled());
    bool seen = false;
    // Execute does not return while the dialog is up, so the checks run from a timer inside the
    // dialog's own event loop. A std::function is used because the lambda has to call itself for
    // the next try.
    std::function<void(int)> whenUp = [&](int triesLeft) {
        // triesLeft is captured by value because the call that holds it has returned when the
        // timer fires; the rest are locals of the test, which outlive the dialog.
        QTimer::singleShot(10, [&, triesLeft] {
            auto* sheet = qobject_cast<CXTPCustomizeSheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                // When the tries run out, whatever modal window is up gets closed, so Execute
                // returns and the test fails on "seen" instead of hanging.
                if (triesLeft > 0)
                    whenUp(triesLeft - 1);
                else if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            seen = true;
            EXPECT_TRUE(bars->IsCustomizeMode());
            CXTPCustomizeCommandsPage* page = sheet->GetCommandsPage();
            std::vector<std::string> names;
            for (int i = 0; i < page->GetCategoryCount(); ++i)
                names.push_back(page->GetCategoryName(i).str());
            EXPECT_EQ(names, (std::vector<std::string>{"File", "View", "Analyze", "Help", "New Menu"}));
            // Captions of the controls keep their "&" marks, unlike the texts of the commands list
            // checked further down.
            EXPECT_EQ(captions(page->GetCategory("File")),
                      (std::vector<std::string>{"&Options...", "E&xit"}));
            EXPECT_EQ(page->GetCategory("Help")->GetControls()->GetAt(0)->GetID(), ID_APP_ABOUT);
            // the commands list shows the chosen category without mnemonics
            sheet->pages()->setCurrentWidget(page);
            // Row 1 is "View", the second of the category names above. The commands list is read
            // straight afterwards, so it must be filled within this call.
            page->categoryList()->setCurrentRow(1);
            ASSERT_EQ(page->commandList()->count(), 3);
            EXPECT_EQ(page->commandList()->item(0)->text(), QStringLiteral("Drives Panel"));
            ASSERT_NE(sheet->largeIconsBox(), nullptr); // the options page was added
            EXPECT_EQ(sheet->pages()->count(), 3);
            sheet->reject();
        });
    };
    // Has to come before Execute. With 500 tries left there are 501 looks 10 ms apart, so the
    // dialog has about five seconds to appear.
    whenUp(500);
    EXPECT_TRUE(bars->Execute(ID_CUSTOMIZE));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(bars->IsCustomizeMode());
}

TEST_F(FrameBarControlsTest, TheCustomizeSheetResetsAToolbarAndSwitchesLargeIcons)
{
    CXTPCommandBars* bars = m_frame->GetCommandBars();
    CXTPToolBar* bar = viewToolBar();
    ASSERT_NE(bar, nullptr);
    const int count = bar->GetControls()->GetCount();
    bar->GetControls()->Remove(bar->GetControls()->FindControl(ID_ZOOM_SLIDER));
    EXPECT_EQ(m_frame->getZoomSlider(), nullptr); // gone with its control
    // This sheet is built directly and never run as a modal dialog, so its widgets can be driven
    // in sequence without a timer.
    CXTPCustomizeSheet sheet(bars, m_frame.get());
    sheet.AddOptionsPage();
    // The second call must change nothing: the count stays at three pages.
    sheet.AddOptionsPage();
    EXPECT_EQ(sheet.pages()->count(), 3);
    // The toolbar list is taken to have the order of the command bars, so the bar's index there
    // serves as its row.
    int row = -1;
    for (int i = 0; i < bars->GetCount(); ++i)
        if (bars->GetAt(i) == bar)
            row = i;
    ASSERT_GE(row, 0);
    sheet.toolbarList()->setCurrentRow(row);
    sheet.resetButton()->click();
    EXPECT_EQ(bar->GetControls()->GetCount(), count);
    EXPECT_NE(m_frame->getZoomSlider(), nullptr);
    sheet.largeIconsBox()->setChecked(true);
    EXPECT_EQ(bar->GetIconSize(), QSize(24, 24));
    sheet.largeIconsBox()->setChecked(false);
    EXPECT_EQ(bar->GetIconSize(), QSize(16, 16));
}

TEST_F(FrameBarControlsTest, EveryPathTheViewShowsGoesToTheTreeThenTheAddressBar)
{
    // the frame's own navigation is not echoed; folder-up and back in the view are
    CKorvaneView_ActiveX* view = m_frame->getView();
    view->navigate(CString((m_folder + "/sub/").c_str()));
    // Once the view can go up, the navigation has taken effect; only then does an empty call list
    // mean that nothing was echoed.
    ASSERT_TRUE(waitFor([&] { return view->canFolderUp(); }, 20000));
    EXPECT_TRUE(m_frame->calls.empty());
    view->navigateFolderUp();
    // There is no wait here: both hooks must have been called, once each, before navigateFolderUp
    // returns.
    ASSERT_EQ(m_frame->calls.size(), 2u);
    EXPECT_EQ(m_frame->calls[0], "tree " + m_folder);
    EXPECT_EQ(m_frame->calls[1], "address " + m_folder);
    m_frame->calls.clear();
    ASSERT_TRUE(waitFor([&] { return view->canBack(); }, 20000));
    view->navigateBack();
    ASSERT_EQ(m_frame->calls.size(), 2u);
    EXPECT_EQ(m_frame->calls[0], "tree " + m_folder + "/sub/");
    EXPECT_EQ(m_frame->calls[1], "address " + m_folder + "/sub/");
}

TEST_F(FrameBarControlsTest, HelpRequestsOpenTheContextsTopicOrTheStartPage)
{
    EXPECT_FALSE(m_frame->HtmlHelp(12, HH_HELP_CONTEXT)); // no help object: nothing opens
    const std::string helpFolder = m_scratch / "help";
    std::filesystem::create_directories(helpFolder + "/Html");
    CContextHelpHelper help;
    help.setHelpFile(CString(helpFolder.c_str()));
    std::vector<std::string> opened;
    // The opener stands in for the desktop's browser: it notes the address and reports success.
    help.setOpener([&](const CString& url) {
        opened.push_back(url.str());
        return true;
    });
    m_frame->setContextHelp(&help);
    struct Case {
        std::uintptr_t data;
        UINT command;
        std::string page;
    };
    // 0x10000 + 3 has 3 in its low word and 1 in its high word, so a lookup with the whole value
    // would search for 65539 instead of 3.
    const Case cases[] = {
        {12, HH_HELP_CONTEXT, "/help/Html/Filters.htm"},
        {0x10000 + 3, HH_HELP_CONTEXT, "/help/Html/summary.htm"}, // only the low word names the context
        {99, HH_HELP_CONTEXT, "/help/index.html"},                // a context without topic: the start page
        {12, 0, "/help/index.html"},                              // any other request: the start page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        opened.clear();
        EXPECT_TRUE(m_frame->HtmlHelp(c.data, c.command));
        ASSERT_EQ(opened.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(opened[0].rfind("file://", 0), 0u);
        EXPECT_NE(opened[0].find(c.page), std::string::npos) << opened[0];
    }
    // The helper is a local that ends with this test, while the frame lives until TearDown, so the
    // frame must let go of the pointer first.
    m_frame->setContextHelp(nullptr);
}
