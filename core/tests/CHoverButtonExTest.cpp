// Widget tests of the strip-image buttons and image lists (offscreen, real events).
#include "GuiTestSupport.h"

#include <CHoverButtonEx.h>
#include <CImageListManager.h>

#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Drives the button widgets with simulated mouse events and reads colours from their grabbed
// pictures, so both the chosen image and the painted one are checked. SetUp registers bitmaps
// under numbers; loadBitmap and loadStrip cut such a bitmap into equal images, and the button's
// state selects one of them. Each image of a strip is one flat colour (red 0, green 1, blue 2), so
// a single pixel tells which was painted. Hover changes arrive through events, so the tests wait
// for the window to be exposed and then poll with waitFor.
constexpr unsigned kStrip2 = 9101;   // 2 images of 10 x 8: red, green
constexpr unsigned kStrip3 = 9102;   // 3 images: red, green, blue
constexpr unsigned kWide = 9103;     // 64 x 16, one colour
// Width and height differ, so swapped dimensions would fail the size checks.
constexpr int kW = 10;
constexpr int kH = 8;

// Image i covers the columns from i * 10 to i * 10 + 9: three colours give a bitmap of 30 x 8,
// with green in columns 10 to 19.
QImage strip(std::initializer_list<QColor> colors)
{
    QImage image(kW * int(colors.size()), kH, QImage::Format_RGB32);
    int x = 0;
    for (const QColor& color : colors) {
        // The temporary painter ends with the statement. It must be gone before the next one opens
        // on the same image and before the image is returned.
        QPainter(&image).fillRect(x, 0, kW, kH, color);
        x += kW;
    }
    return image;
}

class HoverButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, since widgets cannot be created without the application object.
        ensureGuiApplication();
        registerBitmapResource(kStrip2, strip({Qt::red, Qt::green}));
        registerBitmapResource(kStrip3, strip({Qt::red, Qt::green, Qt::blue}));
        QImage wide(64, 16, QImage::Format_RGB32);
        wide.fill(QColor(10, 20, 30));
        registerBitmapResource(kWide, wide);
    }

    // The colour the button shows at a point of its own.
    static QColor shown(QWidget& widget, QPoint at = {1, 1}) { return widget.grab().toImage().pixelColor(at); }
};

// Counts the onClicked calls, to tell left clicks from right ones.
class CCountingButton : public CHoverButtonEx2 {
public:
    using CHoverButtonEx2::CHoverButtonEx2;
    void onClicked() override { ++m_clicks; }
    int m_clicks = 0;
};

// Writes its arguments through pointers to variables of the test, because the button takes
// ownership of the handler and the test keeps no access to it. Those variables must be alive
// whenever a right click arrives.
class CRecordingContext : public IHoverButtonContext {
public:
    CRecordingContext(QWidget** parent, QPoint* point) : m_parent(parent), m_point(point) {}
    void handle(QWidget* parent, const QPoint& screenPoint) override
    {
        *m_parent = parent;
        *m_point = screenPoint;
    }
    QWidget** m_parent;
    QPoint* m_point;
};

} // namespace

TEST_F(HoverButtonTest, ImageListsCutStripsAndMaskBlack)
{
    CImageListManager manager;
    // With 0 as second argument the whole bitmap becomes one image, here 64 x 16.
    ASSERT_TRUE(manager.createFromBitmap(kWide, 0));
    ASSERT_TRUE(manager.getImageList());
    EXPECT_EQ(manager.getImageList()->GetImageCount(), 1);
    EXPECT_EQ(manager.getImageList()->imageSize(), QSize(64, 16));

    // The image width comes from the count: 30 columns divided by 3 images give 10.
    ASSERT_TRUE(manager.loadStrip(kStrip3, 3));
    EXPECT_EQ(manager.getImageList()->GetImageCount(), 3);
    EXPECT_EQ(manager.getImageList()->imageSize(), QSize(kW, kH));
    EXPECT_EQ(manager.getImageList()->image(2)->toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Appends to the loaded strip instead of replacing it: 3 images and 2 more make 5.
    EXPECT_TRUE(manager.addBitmap(kStrip2));
    EXPECT_EQ(manager.getImageList()->GetImageCount(), 5);
    EXPECT_FALSE(manager.createFromBitmap(4242, 0)); // no such bitmap

    // black is the mask colour: it becomes transparent
    registerBitmapResource(9104, strip({Qt::black}));
    ASSERT_TRUE(manager.createFromBitmap(9104, 0));
    EXPECT_EQ(manager.getImageList()->image(0)->toImage().pixelColor(0, 0).alpha(), 0);

    // a borrowed list survives its manager; deleteImageList empties it
    CImageList borrowed;
    {
        CImageListManager other;
        // The manager now works on the caller's list, so loadStrip fills borrowed itself. The
        // inner scope ends the manager before the list is read again.
        other.attach(&borrowed);
        ASSERT_TRUE(other.loadStrip(kStrip2, 2));
        EXPECT_EQ(other.getImageList(), &borrowed);
    }
    EXPECT_EQ(borrowed.GetImageCount(), 2);
    CImageListManager third;
    third.attach(&borrowed);
    // Unlike the manager's destruction, this call does empty a list that is only attached.
    third.deleteImageList();
    EXPECT_EQ(borrowed.GetImageCount(), 0);
    EXPECT_FALSE(borrowed.isCreated());
}

TEST_F(HoverButtonTest, StripImageFollowsStateWithClamping)
{
    for (const bool useManager : {false, true}) {
        SCOPED_TRACE(useManager);
        QWidget host;
        host.resize(100, 60);
        // Declared after the host, so it is destroyed first and leaves the host's child list; in
        // the other order the host would delete the button and the pointer would delete it again.
        std::unique_ptr<CHoverButtonEx> button = useManager ? std::make_unique<CHoverButtonEx2>(&host)
                                                            : std::make_unique<CHoverButtonEx>(&host);
        ASSERT_TRUE(button->loadBitmap(kStrip2, 2));
        button->setGeometry(10, 10, kW, kH);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host)); // a bool, not a Qt Test macro
        EXPECT_EQ(button->getImageCount(), 2);

        EXPECT_EQ(button->currentImageIndex(), 0);
        EXPECT_EQ(shown(*button), QColor(Qt::red));

        // the pointer enters: image 1
        QTest::mouseMove(&host, QPoint(2, 2));
        // The move to the host at (2, 2) put the pointer outside the button, which starts at (10,
        // 10), so this one is a real entry.
        QTest::mouseMove(button.get(), QPoint(3, 3));
        EXPECT_TRUE(waitFor([&] { return button->isHovered(); }, 2000));
        EXPECT_EQ(shown(*button), QColor(Qt::green));

        // and leaves
        QTest::mouseMove(&host, QPoint(80, 50));
        EXPECT_TRUE(waitFor([&] { return !button->isHovered(); }, 2000));
        EXPECT_EQ(shown(*button), QColor(Qt::red));

        // pressed: image 1
        QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(3, 3));
        // Read without waiting, because the press is delivered to the widget before mousePress
        // returns.
        EXPECT_EQ(button->currentImageIndex(), 1);
        EXPECT_EQ(shown(*button), QColor(Qt::green));
        QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(3, 3));
        // A hovered button also shows image 1, the very index the disabled state is clamped to, so
        // the hover must be over before that check.
        QTest::mouseMove(&host, QPoint(80, 50));
        EXPECT_TRUE(waitFor([&] { return !button->isHovered(); }, 2000));

        // disabled asks for image 2, clamped to the last of a 2-image strip
        button->setEnabled(false);
        EXPECT_EQ(button->currentImageIndex(), 1);
        EXPECT_EQ(shown(*button), QColor(Qt::green));
    }
}

TEST_F(HoverButtonTest, DisabledUsesThirdImageOfThreeImageStrip)
{
    CHoverButtonEx button;
    ASSERT_TRUE(button.loadBitmap(kStrip3, 3));
    // The button is as large as one image, so the sampled pixel (1, 1) lies in it. The widget is
    // never shown; grab renders it all the same.
    button.resize(kW, kH);
    button.setEnabled(false);
    // Index 2 exists in this strip, so nothing is clamped, and blue occurs in no other image.
    EXPECT_EQ(button.currentImageIndex(), 2);
    EXPECT_EQ(shown(button), QColor(Qt::blue));
}

TEST_F(HoverButtonTest, WithoutBitmapDrawsAsPlainPushButton)
{
    CHoverButtonEx button;
    QPushButton plain;
    // The cast gives both list elements one type. Text and size must be equal, or the pictures
    // could not be compared pixel by pixel below.
    for (QPushButton* b : {static_cast<QPushButton*>(&button), &plain}) {
        b->setText("Close");
        b->resize(80, 30);
    }
    EXPECT_FALSE(button.isOwnerDrawn());
    EXPECT_FALSE(button.loadBitmap(4242, 2)); // a missing bitmap changes nothing
    EXPECT_FALSE(button.isOwnerDrawn());
    EXPECT_EQ(button.grab().toImage(), plain.grab().toImage());
}

TEST_F(HoverButtonTest, TooltipAppearsOnHoverOnlyWithText)
{
    QWidget host;
    host.resize(100, 60);
    CHoverButtonEx button(&host);
    ASSERT_TRUE(button.loadBitmap(kStrip2, 2));
    button.setGeometry(10, 10, kW, kH);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host)); // a bool, not a Qt Test macro
    // The tooltip is shared by the whole application, so one left by an earlier test has to go
    // first.
    QToolTip::hideText();

    button.setTooltipText("", true); // empty: nothing
    QTest::mouseMove(&button, QPoint(3, 3));
    EXPECT_TRUE(waitFor([&] { return button.isHovered(); }, 2000));
    // An absence cannot be polled for: the hover has already been seen, and the extra 50 ms give
    // an unwanted tip time to appear.
    QTest::qWait(50);
    EXPECT_FALSE(QToolTip::isVisible());
    // Leaving makes the next move a new entry, this time with a text set.
    QTest::mouseMove(&host, QPoint(80, 50));
    EXPECT_TRUE(waitFor([&] { return !button.isHovered(); }, 2000));

    button.setTooltipText("Close the dialog", true);
    QTest::mouseMove(&button, QPoint(4, 4));
    EXPECT_TRUE(waitFor([&] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), QString("Close the dialog"));
    // it goes away by itself (shown for a limited time)
    EXPECT_TRUE(waitFor([&] { return !QToolTip::isVisible(); }, 10000));
}

TEST_F(HoverButtonTest, ClicksReachOnClickedAndContextHandler)
{
    QWidget host;
    host.resize(100, 60);
    CCountingButton button(&host);
    ASSERT_TRUE(button.loadBitmap(kStrip2, 2));
    button.setGeometry(10, 10, kW, kH);
    QWidget* contextParent = nullptr;
    QPoint contextPoint;
    // The button owns the handler from here on; the results come back through the two local
    // variables.
    button.setContextHandler(std::make_unique<CRecordingContext>(&contextParent, &contextPoint));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host)); // a bool, not a Qt Test macro

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(button.m_clicks, 1);
    EXPECT_EQ(contextParent, nullptr);

    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(4, 5));
    EXPECT_EQ(button.m_clicks, 1);
    // The handler gets the button's parent, not the button, and the point in screen coordinates:
    // (4, 5) in the button is (14, 15) in the host, plus the host's place on the screen.
    EXPECT_EQ(contextParent, &host);
    EXPECT_EQ(contextPoint, button.mapToGlobal(QPoint(4, 5)));
}

TEST_F(HoverButtonTest, TextPositionsAndFitToContent)
{
    QWidget host;
    // Set on the host so that the inherited font has a known size; the button gets none of its own
    // until the end of the test.
    host.setFont(QFont(host.font().family(), 9));
    CHoverButtonEx2 button(&host);
    ASSERT_TRUE(button.loadBitmap(kStrip2, 2));
    button.setText("Close the cache dialog");
    const QSize text = button.getTextExtent(button.text());
    // The expected widths below are the text's, which is right only if the text is wider than the
    // image.
    ASSERT_GT(text.width(), kW);

    struct Case {
        int position;
        QSize want;
    };
    // For a text of 120 x 15 the sizes are 10 x 8 without text, 120 x 23 with it above or below,
    // and 120 x 8 with it over the image, where the text adds no height.
    const Case cases[] = {
        {CHoverButtonEx::kTextNone, QSize(kW, kH)},
        {CHoverButtonEx::kTextAbove, QSize(text.width(), kH + text.height())},
        {CHoverButtonEx::kTextBelow, QSize(text.width(), kH + text.height())},
        {CHoverButtonEx::kTextOver, QSize(text.width(), kH)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        button.setTextPosition(c.position);
        // Has to follow setTextPosition, because the fitted size depends on the position.
        button.fitToContent();
        EXPECT_EQ(button.size(), c.want);
    }

    // text above: the image starts below the text
    button.setTextPosition(CHoverButtonEx::kTextAbove);
    button.fitToContent();
    // The second pixel row under the text: red there means image 0 was moved down by the text's
    // height.
    EXPECT_EQ(shown(button, QPoint(1, text.height() + 1)), QColor(Qt::red));
    button.setTextPosition(CHoverButtonEx::kTextBelow);
    button.fitToContent();
    EXPECT_EQ(shown(button, QPoint(1, 1)), QColor(Qt::red));

    // the font: own, else the parent's
    EXPECT_EQ(button.getFont().pointSize(), 9);
    // The button takes ownership of this font, which then wins over the host's 9 points.
    button.setFont(std::make_unique<QFont>(host.font().family(), 20));
    EXPECT_EQ(button.getFont().pointSize(), 20);
}

TEST_F(HoverButtonTest, CloseButtonBitmapIsATwoImageStrip)
{
    CHoverButtonEx2 button;
    // This number is not among those SetUp registers. The picture's size is not assumed, only that
    // it splits into two images and that the button fits one of them.
    ASSERT_TRUE(button.loadBitmap(kIdbCloseButton, 2));
    EXPECT_EQ(button.getImageCount(), 2);
    EXPECT_GT(button.imageWidth(), 0);
    button.fitToContent();
    EXPECT_EQ(button.size(), QSize(button.imageWidth(), button.imageHeight()));
}
