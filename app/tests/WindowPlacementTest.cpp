// Where the main window opens: a table of stored placements (none, off every
// screen, shrunk by a change of scale factor, crossing a screen edge, on a
// second screen, a small one chosen at the same scale) each giving a whole
// window on a screen; the stored scale read back through the registry; and
// the screenshot of the first start on a 1920 x 1080 screen.
#include "AppTestSupport.h"

#include <CMainFrame.h>
#include <CContentsSwitchWindows.h>
#include <KorvaneResources.h>
#include <kit/CXTWindowPos.h>

#include <QPainter>

#include <filesystem>
#include <optional>

using namespace korvane;

namespace {

bool onSomeScreen(const QRect& window, const QList<QRect>& screens)
{
    for (const QRect& screen : screens)
        if (screen.contains(window))
            return true;
    return false;
}

class WindowPlacementTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        m_folder = m_scratch / "Start";
        std::filesystem::create_directories(m_folder + "/Pictures");
        ScratchFolder::writeFile(m_folder + "/Pictures/holiday.jpg", std::string(300000, 'p'));
        ScratchFolder::writeFile(m_folder + "/report.pdf", std::string(120000, 'r'));
        ScratchFolder::writeFile(m_folder + "/notes.txt", std::string(9000, 'n'));
    }

    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        EXPECT_TRUE(frame->create());
        return frame;
    }

    std::string m_folder;
};

} // namespace

TEST_F(WindowPlacementTest, EveryStoredPlacementGivesAWholeWindowOnAScreen)
{
    const QRect full(0, 0, 1920, 1080);
    const QRect work(0, 0, 1920, 1040); // the panel takes the bottom 40 pixels
    const QRect second(1920, 0, 1280, 1024);
    const QRect first = CXTWindowPos::FirstStartPlacement(work);
    EXPECT_EQ(first.size(), QSize(960, 520));
    EXPECT_EQ(first.topLeft(), QPoint(480, 260)) << "centred: the title bar is on the screen";
    const struct {
        const char* name;
        std::optional<QRect> stored;
        bool scaleChanged;
        QList<QRect> screens;
        std::optional<QRect> expected; // none: only "whole on a screen" is asked
    } cases[] = {
        {"first start", std::nullopt, false, {work}, first},
        {"off every screen", QRect(4000, 2500, 800, 600), false, {work}, first},
        {"off every screen of two", QRect(-3000, 200, 800, 600), false, {work, second}, first},
        {"shrunk at scale factor 2", QRect(100, 80, 480, 270), true, {work}, first},
        {"narrower than half at a new scale", QRect(100, 80, 900, 700), true, {work}, first},
        {"title bar above the screen", QRect(200, -30, 800, 600), false, {work}, QRect(200, 0, 800, 600)},
        {"crossing the right and bottom edges", QRect(1500, 900, 800, 600), false, {work}, QRect(1120, 440, 800, 600)},
        {"larger than the screen", QRect(-10, -10, 2500, 1400), false, {work}, QRect(0, 0, 1920, 1040)},
        {"on the second screen", QRect(2000, 100, 1000, 700), false, {work, second}, QRect(2000, 100, 1000, 700)},
        {"mostly on the second screen", QRect(1800, 100, 1000, 700), false, {work, second},
         QRect(1920, 100, 1000, 700)},
        {"small, same scale: the user's", QRect(100, 80, 480, 270), false, {work}, QRect(100, 80, 480, 270)},
        {"as saved", QRect(50, 60, 1200, 800), false, {full}, QRect(50, 60, 1200, 800)},
    };
    for (const auto& c : cases) {
        const QRect placed = CXTWindowPos::ChoosePlacement(c.stored, c.scaleChanged, c.screens);
        EXPECT_TRUE(onSomeScreen(placed, c.screens)) << c.name;
        EXPECT_FALSE(placed.isEmpty()) << c.name;
        if (c.expected) {
            EXPECT_EQ(placed, *c.expected) << c.name;
        }
    }
}

TEST_F(WindowPlacementTest, APlacementSavedAtAnotherScaleAndTooSmallIsReplaced)
{
    {
        auto frame = makeFrame();
        frame->placeMainWindow({QRect(0, 0, 1920, 1080)}, 100);
        frame->show();
        frame->setGeometry(100, 80, 480, 270);
        frame->close(); // saves the placement at this process's scale (100 %)
    }
    {
        auto frame = makeFrame();
        frame->placeMainWindow({QRect(0, 0, 1920, 1080)}, 100);
        EXPECT_EQ(frame->size(), QSize(480, 270)) << "same scale: kept";
    }
    auto frame = makeFrame();
    frame->placeMainWindow({QRect(0, 0, 1920, 1080)}, 200);
    EXPECT_EQ(frame->size(), QSize(960, 540)) << "another scale and smaller than the first-start size: replaced";
    EXPECT_EQ(frame->pos(), QPoint(480, 270));
}

TEST_F(WindowPlacementTest, FirstStartOnA1920x1080Screen)
{
    const QRect screen(0, 0, 1920, 1080);
    auto frame = makeFrame();
    frame->placeMainWindow({screen}, 100);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->isVisible(); }));
    // the start folder's scan has ended and its contents show
    auto* contents = pageIn<CContentsSwitchWindows>(frame->getView()->controlWidget());
    ASSERT_NE(contents, nullptr);
    ASSERT_TRUE(waitFor([&] { return frame->getView()->canRescanFolder() && contents->isContentsShown(); }, 30000));
    QApplication::processEvents();
    const QRect placed = frame->frameGeometry();
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_EQ(frame->size(), QSize(960, 540));
    // the screen as the user sees it: the desktop with the window where the program put it
    QImage desktop(screen.size(), QImage::Format_RGB32);
    desktop.fill(QColor(0x2d, 0x4f, 0x6c));
    {
        QPainter painter(&desktop);
        painter.drawPixmap(frame->geometry().topLeft(), frame->grab());
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(placed.adjusted(0, 0, -1, -1));
    }
    const QString folder = QStringLiteral(KV_TEST_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(desktop.save(folder + "/main_window_first_start_1920x1080.png"));
    EXPECT_TRUE(saveScreenshot(*frame, QStringLiteral("main_window_first_start")));
}
