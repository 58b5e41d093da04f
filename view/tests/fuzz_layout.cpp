// Fuzz entry of the layout reader: any bytes as layout text (a layout file or
// the configuration's stored layout) parse or are refused, never crash; and
// what parses is applied to a frame with the view's four panes, its stored
// window state (the "State" element's Base64 bytes) going to
// QMainWindow::restoreState, then stored and applied again.
#include <CDockLayout.h>

#include <kit/CXTPDockingPaneManager.h>

#include <QApplication>
#include <QMainWindow>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPaneIds[] = {3, 4, 5, 6};

// The frame the inputs are applied to: made once, kept for the process (each
// input starts from the arrangement the previous one left), taken down at exit
// before Qt's own statics go (see tearDown).
struct CFuzzFrame {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<CXTPDockingPaneManager> manager;
};

CFuzzFrame& frame()
{
    static CFuzzFrame s_frame = [] {
        CFuzzFrame made;
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_layout";
        static char* argv[] = {name, nullptr};
        made.app = std::make_unique<QApplication>(argc, argv);
        made.window = std::make_unique<QMainWindow>();
        made.window->resize(800, 600);
        made.manager = std::make_unique<CXTPDockingPaneManager>();
        made.manager->InstallDockingPanes(made.window.get());
        CXTPDockingPane* left = made.manager->CreatePane(3, QRect(0, 0, 200, 300), xtpPaneDockLeft);
        made.manager->AttachPane(made.manager->CreatePane(4, QRect(0, 0, 200, 300), xtpPaneDockLeft), left);
        CXTPDockingPane* right = made.manager->CreatePane(5, QRect(0, 0, 400, 300), xtpPaneDockRight, left);
        made.manager->AttachPane(made.manager->CreatePane(6, QRect(0, 0, 400, 300), xtpPaneDockRight), right);
        made.window->show();
        return made;
    }();
    return s_frame;
}

// Registered on the first input, once the frame has met events, so it runs
// before the exit handlers of what Qt made lazily for it (its input devices).
void tearDown()
{
    CFuzzFrame& fuzz = frame();
    fuzz.manager.reset();
    fuzz.window.reset();
    fuzz.app.reset();
}

void checkEveryPaneIsThere(const CXTPDockingPaneManager& manager)
{
    for (int id : kPaneIds)
        if (!manager.FindPane(UINT(id)))
            std::abort(); // applying a layout arranges the panes, never drops one
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString text(reinterpret_cast<const char*>(data), int(size));
    CDockLayout::CParsed parsed;
    const bool isLayout = CDockLayout::parse(text, {3, 4, 5, 6}, parsed);
    if (isLayout) {
        for (const CDockLayout::CPaneRecord& pane : parsed.panes)
            if (pane.id < 3 || pane.id > 6 || pane.tabGroup < -1)
                __builtin_trap(); // only known panes and valid groups come out
    }

    CFuzzFrame& fuzz = frame();
    static const bool s_isTearDownRegistered = [] {
        QApplication::processEvents(); // what Qt makes on the first events exists before the hook
        return std::atexit(tearDown) == 0;
    }();
    (void)s_isTearDownRegistered;
    bool restoredState = false;
    if (CDockLayout::apply(*fuzz.manager, text, &restoredState) != isLayout)
        std::abort(); // applied exactly when it parses
    if (!isLayout)
        return 0;
    if (restoredState && parsed.state.isEmpty())
        std::abort(); // a state restored from nothing
    checkEveryPaneIsThere(*fuzz.manager);
    QApplication::processEvents();
    // what the frame holds now stores as a layout that applies again, its own state included
    const CString stored = CDockLayout::store(*fuzz.manager);
    bool restoredAgain = false;
    if (!CDockLayout::apply(*fuzz.manager, stored, &restoredAgain) || !restoredAgain)
        std::abort();
    checkEveryPaneIsThere(*fuzz.manager);
    return 0;
}
