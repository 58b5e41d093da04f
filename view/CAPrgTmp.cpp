/*
 * Places a small progress toolbar at the right end of the container's tab row and feeds it the
 * folder and drive progress. The first successful layout creates the toolbar and the progress
 * items in it; later calls only measure and move it. The two progress setters pass their value on
 * and then lay out again in the remembered container, so layout has to run once before they can
 * show anything. CRegisterer ties a display's lifetime to its entry in the module's list.
 */
#include "CAPrgTmp.h"

#include "CKorvaneViewModule.h"

#include <kit/CXTPFrameWnd.h>

#include <QTabBar>
#include <QToolBar>

namespace {

// The tab row's toolbar sits this far above the container's bottom edge.
constexpr int kTabRowOffset = 21;

// Without a module the control counts as standalone, so progress is still passed on.
bool s_isStandalone()
{
    CKorvaneViewModule* module = CKorvaneViewModule::instance();
    return !module || module->isStandalone();
}

} // namespace

CAPrgTmp::CAPrgTmp() : m_progress(kProgressCancelCommandId, kProgressCancelIconId) {}

CAPrgTmp::~CAPrgTmp() = default;

int CAPrgTmp::s_tabsLength(QWidget* container)
{
    const QTabBar* tabs = container ? container->findChild<QTabBar*>() : nullptr;
    if (!tabs || !tabs->isVisible())
        return 0;
    // Adds up the tabs themselves, since the tab bar can be wider than the tabs it holds.
    int length = 0;
    for (int i = 0; i < tabs->count(); ++i)
        length += tabs->tabRect(i).width();
    return length;
}

void CAPrgTmp::layout(QWidget* container)
{
    m_container = container;
    if (!m_isCreated && container) {
        // On failure m_isCreated stays false, and the next layout tries again.
        if (!m_toolbar.createStandalone(0, container, kToolbarWindowId))
            return;
        m_toolbar.SetImageManager(std::make_unique<CXTPImageManager>());
        // commands 147 and 203 reach the frame that lives now, never one that has gone
        CKorvaneViewModule* module = CKorvaneViewModule::instance();
        m_toolbar.getOwnCommandBars()->SetOwner(module ? module->getLastFrame() : nullptr);
        m_toolbar.SetIconSize(QSize(16, 16));
        m_progress.create(&m_toolbar);
        m_isCreated = true;
    }
    QToolBar* bar = m_toolbar.GetToolBar();
    if (!bar || !container)
        return;
    // An earlier call may have hidden the bar for lack of room, so it is shown again before it is
    // measured.
    m_toolbar.SetVisible(true);
    if (!m_isCreated)
        return;
    const QRect client = container->rect();
    // QRect's right and bottom are the last pixels inside, hence the + 1.
    const int left = client.left(), right = client.right() + 1, bottom = client.bottom() + 1;
    const int tabs = s_tabsLength(container);
    // A container 800 wide with 300 of tabs leaves 500; a bar 120 wide then starts at 680. The
    // minimum of 1 keeps the width positive when the tabs fill the row.
    const int available = std::max(1, right - 2 * left - tabs);
    const QSize size = m_toolbar.CalcDockingLayout(available, LM_HORZ | LM_HORZDOCK | LM_COMMIT | LM_HIDEWRAP);
    if (size.width() > available) {
        m_toolbar.SetVisible(false);
        return;
    }
    // the tab row is that high: a taller bar would hang below the container
    bar->setGeometry(std::max(right - size.width(), tabs), bottom - kTabRowOffset, size.width(),
                     std::min(size.height(), kTabRowOffset));
}

void CAPrgTmp::setFolderProgress(double progress)
{
    // Outside standalone use the value given is replaced by -1.0.
    m_progress.setFolderProgress(s_isStandalone() ? progress : -1.0);
    if (m_container)
        layout(m_container);
}

void CAPrgTmp::setDrivesProgress(double progress)
{
    m_progress.setDrivesProgress(s_isStandalone() ? progress : -1.0);
    if (m_container)
        layout(m_container);
}

CAPrgTmp::CRegisterer::CRegisterer()
{
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        module->getProgressDisplays().registerDisplay(this);
}

CAPrgTmp::CRegisterer::~CRegisterer()
{
    // The module is looked up again and not remembered, so a display that outlives it has nothing
    // to unregister from.
    if (CKorvaneViewModule* module = CKorvaneViewModule::instance())
        module->getProgressDisplays().unregisterDisplay(this);
}
