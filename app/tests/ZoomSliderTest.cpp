// The zoom slider of the view toolbar driven by keys and the mouse: positions
// as a scroll bar computes them (clamped at both ends), the notifications the
// frame receives, the vertical bar, customise mode, and its screenshot.
#include "AppTestSupport.h"

#include <CCJSlider.h>
#include <CCJSliderCtrl.h>
#include <CMainFrame.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <kit/CXTPToolBar.h>

#include <QLabel>
#include <QStyleOptionSlider>
#include <QtTest/QTest>

#include <filesystem>

using namespace korvane;

namespace {

// Records the slider's notifications that reach the frame.
class ScrollRecorder : public QObject {
public:
    struct Note {
        int code;
        int position;
    };
    // Only looks on: the base class returns false, so each event still goes on to the watched
    // object after its code and position are noted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == CCJSliderScrollEvent::type()) {
            const auto* scroll = static_cast<CCJSliderScrollEvent*>(event);
            notes.push_back({scroll->code(), scroll->position()});
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<Note> notes;
};

class ZoomSliderTest : public KorvaneAppTest {
protected:
    // Each pointer is looked up through the created frame and checked at once; a failed ASSERT
    // here keeps the test body from running with a null pointer.
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        const std::string folder = m_scratch / "Fixture";
        std::filesystem::create_directories(folder);
        m_frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString((folder + "/").c_str()), false, true});
        ASSERT_TRUE(m_frame->create());
        m_frame->showMainWindow();
        m_slider = m_frame->getZoomSlider();
        ASSERT_NE(m_slider, nullptr);
        m_ctrl = m_slider->getSliderCtrl();
        ASSERT_NE(m_ctrl, nullptr);
        m_viewBar = viewToolBar();
        ASSERT_NE(m_viewBar, nullptr);
    }

    // The frame was started on a folder inside m_scratch, so it is closed before the base fixture
    // is torn down.
    void TearDown() override
    {
        closeFrame(m_frame);
        KorvaneAppTest::TearDown();
    }

    CXTPToolBar* viewToolBar() const { return viewToolBarOf(*m_frame); }

    // The view toolbar is kept hidden by the program; the tests show it to reach the slider.
    void showViewToolBar()
    {
        m_viewBar->SetVisible(true);
        // on a row of its own and wide enough that the slider does not go into the bar's overflow
        m_frame->insertToolBarBreak(m_viewBar->GetToolBar());
        m_frame->resize(1200, 600);
        // The tests work out click points from the control's width, which is usable only once the
        // layout has run and the control is visible.
        ASSERT_TRUE(waitFor([&] { return m_ctrl->isVisible() && m_ctrl->width() > 0; }));
    }

    // Fills a style option with the control's present range and position and asks the style where
    // the handle lies. The point is in the control's own coordinates, as sendMouse expects, and is
    // out of date once the value changes.
    QPoint thumbCentre() const
    {
        QStyleOptionSlider option;
        option.initFrom(m_ctrl);
        option.orientation = m_ctrl->orientation();
        option.minimum = m_ctrl->minimum();
        option.maximum = m_ctrl->maximum();
        option.sliderPosition = m_ctrl->sliderPosition();
        option.sliderValue = m_ctrl->value();
        option.subControls = QStyle::SC_SliderHandle;
        return m_ctrl->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_ctrl).center();
    }

    // Delivers the event directly, so it has been handled when the call returns. The buttons
    // argument is the state after the event: left for a press or a drag, none for a release.
    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(m_ctrl->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_ctrl, &event);
    }

    std::unique_ptr<CMainFrame> m_frame;
    // This pointer and the two below are borrowed: they are found through m_frame in SetUp and not
    // deleted here.
    CCJSlider* m_slider = nullptr;
    CCJSliderCtrl* m_ctrl = nullptr;
    CXTPToolBar* m_viewBar = nullptr;
};

} // namespace

TEST_F(ZoomSliderTest, MadeForTheViewToolbarBetweenTheZoomCaptionAndTheFitButton)
{
    EXPECT_FALSE(m_viewBar->IsVisible()); // the program keeps the view toolbar hidden
    const CXTPControls* controls = m_viewBar->GetControls();
    const int at = controls->IndexOf(m_slider);
    // Must be above 0, since the caption is read at the index before the slider.
    ASSERT_GT(at, 0);
    EXPECT_EQ(controls->GetAt(at - 1)->GetID(), ID_ZOOM_CAPTION);
    EXPECT_EQ(controls->GetAt(at - 1)->GetType(), xtpControlLabel);
    EXPECT_EQ(controls->GetAt(at + 1)->GetID(), ID_ZOOM_FIT);
    EXPECT_EQ(m_slider->GetID(), ID_ZOOM_SLIDER);
    EXPECT_EQ(m_slider->GetWidth(), 100);
    EXPECT_EQ(m_ctrl->minimum(), 0);
    EXPECT_EQ(m_ctrl->maximum(), 1000);
    const int height = QFontMetrics(m_ctrl->font()).height();
    EXPECT_GE(m_slider->GetSize().height(), height); // the icon font's line plus a margin
    EXPECT_EQ(m_slider->GetSize().width(), 100);

    showViewToolBar();
    EXPECT_EQ(m_ctrl->size(), m_slider->GetSize());
    auto* caption = qobject_cast<QLabel*>(controls->GetAt(at - 1)->GetCustomWidget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Zoom:"));
    EXPECT_EQ(controls->GetAt(at + 1)->action()->text(), QStringLiteral("Fit"));
    // A text that still holds this marker is a key that was shown without being translated.
    for (int i = 0; i < controls->GetCount(); ++i)
        EXPECT_FALSE(controls->GetAt(i)->action()->text().contains(QLatin1String("Korvane.["))) << i;
    // Moves the thumb off the minimum, so the screenshot shows it at about a third of the range.
    m_ctrl->setValue(350);
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*m_viewBar->GetWidget(), QStringLiteral("korvane_zoom_slider")));
}

TEST_F(ZoomSliderTest, KeysMoveTheThumbAsAScrollBarWouldAndTheFrameIsTold)
{
    showViewToolBar();
    ScrollRecorder recorder;
    // Installed on the frame, not on the slider, so a note proves that the notification got that
    // far; installed after the toolbar is shown, so the showing itself leaves no notes.
    m_frame->installEventFilter(&recorder);
    m_ctrl->setFocus();
    struct Case {
        Qt::Key key;
        int code;
        int position;
    };
    // The order matters, since each case starts from the position the last one left: 0, 1, 1 + 200
    // = 201, 201 - 200 = 1, then 1000. The codes use scroll bar terms, where "down" means a higher
    // position, so the Page Up key, which raises the value, is reported as PageDown.
    const Case cases[] = {
        {Qt::Key_Left, CCJSlider::LineUp, 0}, // at the minimum it stays there
        {Qt::Key_Right, CCJSlider::LineDown, 1},
        {Qt::Key_PageUp, CCJSlider::PageDown, 201}, // a page is a fifth of the range
        {Qt::Key_PageDown, CCJSlider::PageUp, 1},
        {Qt::Key_End, CCJSlider::Bottom, 1000},
        {Qt::Key_Right, CCJSlider::LineDown, 1000}, // at the maximum it stays there
        {Qt::Key_PageUp, CCJSlider::PageDown, 1000},
        {Qt::Key_Home, CCJSlider::Top, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        recorder.notes.clear();
        QTest::keyClick(m_ctrl, c.key);
        EXPECT_EQ(m_ctrl->value(), c.position);
        // Exactly one note per key, even when the thumb is already at an end and the value doesn't
        // change.
        ASSERT_EQ(recorder.notes.size(), 1u);
        EXPECT_EQ(recorder.notes[0].code, c.code);
        EXPECT_EQ(recorder.notes[0].position, c.position);
    }
    m_frame->removeEventFilter(&recorder);
}

TEST_F(ZoomSliderTest, DraggingTheThumbTracksAndEndsWithTheThumbPosition)
{
    showViewToolBar();
    ScrollRecorder recorder;
    m_frame->installEventFilter(&recorder);
    // Taken before the press, while the thumb is at the minimum; the drag keeps the same height
    // and moves only sideways.
    const QPoint start = thumbCentre();
    const QPoint middle(m_ctrl->width() / 2, start.y());
    sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(QEvent::MouseMove, middle, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, middle, Qt::NoButton);
    m_frame->removeEventFilter(&recorder);
    // The number of tracking notes is left open; only the first and the last have a fixed code.
    ASSERT_GE(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes.front().code, CCJSlider::ThumbTrack);
    EXPECT_EQ(recorder.notes.back().code, CCJSlider::ThumbPosition);
    // A wide band around 500, because the handle's size and the style's margins decide which value
    // the middle pixel gives.
    EXPECT_GT(m_ctrl->value(), 300);
    EXPECT_LT(m_ctrl->value(), 700);
    EXPECT_EQ(recorder.notes.back().position, m_ctrl->value());
}

TEST_F(ZoomSliderTest, DockedOnASideTheSliderTurnsVerticalAndSwapsItsSize)
{
    showViewToolBar();
    // Kept from the horizontal state as the measure for both moves: a width of 100 must become a
    // height of 100 on the side, and return to a width of 100 at the top.
    const QSize horizontal = m_slider->GetSize();
    m_frame->addToolBar(Qt::LeftToolBarArea, m_viewBar->GetToolBar());
    ASSERT_TRUE(waitFor([&] { return m_ctrl->orientation() == Qt::Vertical; }));
    EXPECT_TRUE(m_slider->isVertical());
    EXPECT_EQ(m_slider->GetSize(), horizontal.transposed());
    EXPECT_EQ(m_ctrl->size(), horizontal.transposed());
    m_frame->addToolBar(Qt::TopToolBarArea, m_viewBar->GetToolBar());
    ASSERT_TRUE(waitFor([&] { return m_ctrl->orientation() == Qt::Horizontal; }));
    EXPECT_EQ(m_ctrl->size(), horizontal);
}

TEST_F(ZoomSliderTest, InCustomiseModeALeftClickPicksTheControlInsteadOfMovingTheThumb)
{
    showViewToolBar();
    CXTPCommandBars* bars = m_frame->GetCommandBars();
    // Four pixels from the right edge, far from the thumb at 0, so a click that reached the slider
    // would change its value.
    const QPoint farRight(m_ctrl->width() - 4, m_ctrl->height() / 2);
    bars->EnableCustomization(true);
    bars->SetCustomizeMode(true);
    QTest::mouseClick(m_ctrl, Qt::LeftButton, {}, farRight);
    EXPECT_EQ(m_ctrl->value(), 0);
    EXPECT_EQ(bars->GetCustomizeSelection(), m_slider);

    // a control that may not move, or bars that may not be customised, swallow the click
    bars->SetCustomizeMode(true);
    m_slider->SetFlags(m_slider->GetFlags() | 0x10);
    QTest::mouseClick(m_ctrl, Qt::LeftButton, {}, farRight);
    EXPECT_EQ(bars->GetCustomizeSelection(), nullptr);
    // Put back so that the next click is refused only because customising is disabled.
    m_slider->SetFlags(m_slider->GetFlags() & ~DWORD(0x10));
    bars->EnableCustomization(false);
    QTest::mouseClick(m_ctrl, Qt::LeftButton, {}, farRight);
    EXPECT_EQ(bars->GetCustomizeSelection(), nullptr);
    // Covers all three clicks made in customise mode.
    EXPECT_EQ(m_ctrl->value(), 0);

    // outside customise mode the click moves the thumb
    bars->SetCustomizeMode(false);
    // The same point as before; only the mode differs, so the mode is what held the thumb.
    QTest::mouseClick(m_ctrl, Qt::LeftButton, {}, farRight);
    EXPECT_GT(m_ctrl->value(), 0);
}

TEST_F(ZoomSliderTest, WithoutAFrameAScrollChangesNothingAndACloneIsASlider)
{
    // a toolbar outside any frame: no site window to tell, so nothing happens
    CXTPCommandBars bars;
    // Declared before the bar, as the command bars are, so that both outlive it: locals are
    // destroyed in reverse order.
    QWidget parent;
    CXTPToolBar bar(&bars);
    ASSERT_TRUE(bar.CreateToolBar(0, &parent, 4242));
    bars.AttachToolBar(&bar);
    // The bar takes over the slider through the unique_ptr; the pointer kept here is borrowed from
    // it.
    auto* detached = static_cast<CCJSlider*>(bar.GetControls()->Add(std::make_unique<CCJSlider>(&bar, ID_ZOOM_SLIDER)));
    EXPECT_EQ(detached->GetWidth(), CCJSlider::kDefaultWidth);
    // Bottom is the code that goes with position 1000 when a frame is there; here the value must
    // stay 0.
    detached->onScroll(CCJSlider::Bottom, 0);
    EXPECT_EQ(detached->getSliderCtrl()->value(), 0);

    // A value other than the starting 0, so the check on the clone shows that the position was
    // carried over.
    m_ctrl->setValue(420);
    // Clone returns the base type, so the cast below also checks that the copy really is a slider.
    std::unique_ptr<CXTPControl> clone = m_slider->Clone(m_viewBar);
    auto* copy = dynamic_cast<CCJSlider*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 100);
    EXPECT_EQ(copy->getSliderCtrl()->value(), 420);
}
