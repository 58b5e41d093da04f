// Frames per second of a full repaint of the overview pages at 1920 x 1080:
// background gradient, every element, the copy of the off-screen image.
// Prints one "name value" pair per line. Runs offscreen.
#include <COverviewDrive.h>
#include <COverviewFolder.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

template <class Page>
double framesPerSecond(Page& page, int frames) {
    QImage screen(page.size(), QImage::Format_RGB32);
    // warm up: images made, layout settled
    for (int i = 0; i < 3; ++i) {
        QPainter painter(&screen);
        CDC dc(painter);
        page.paintContent(&dc);
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        QPainter painter(&screen);
        CDC dc(painter);
        page.paintContent(&dc);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return seconds > 0 ? double(frames) / seconds : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kFrames = 200;
    constexpr std::uint64_t kGiB = 1ull << 30;

    COverviewDrive drive;
    drive.create(nullptr, CRect(0, 0, 1920, 1080), false);
    drive.setValues("Data (/media/data)", "/", 500 * kGiB, 120 * kGiB, 48'123, 2'012, 19'456);
    COverviewFolder folder;
    folder.create(nullptr, CRect(0, 0, 1920, 1080), false);
    folder.setValues(kGiB, 2 * kGiB, 8 * kGiB, 21'542, 1'345, 1'954);

    std::printf("frame_width 1920\n");
    std::printf("frame_height 1080\n");
    std::printf("drive_page_fps %.1f\n", framesPerSecond(drive, kFrames));
    std::printf("folder_page_fps %.1f\n", framesPerSecond(folder, kFrames));
    return 0;
}
