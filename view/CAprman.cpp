/*
 * Passes layout calls and progress values on to the registered displays through forEach, and keeps
 * the last values so that registerDisplay can bring a newcomer up to date.
 */
#include "CAprman.h"

#include <algorithm>

void CAprman::layout(QWidget* container)
{
    forEach([container](IAPrg* display) { display->layout(container); });
}

void CAprman::setFolderProgress(double progress)
{
    // Stored before the pass: a display registered by one of the calls is not in the copied list,
    // but gets the new value from registerDisplay.
    m_folderProgress = progress;
    forEach([progress](IAPrg* display) { display->setFolderProgress(progress); });
}

void CAprman::setDrivesProgress(double progress)
{
    m_drivesProgress = progress;
    forEach([progress](IAPrg* display) { display->setDrivesProgress(progress); });
}

void CAprman::forEach(const std::function<void(IAPrg*)>& function)
{
    // a copy: a display may register or unregister others while it is called
    const std::vector<IAPrg*> displays = m_displays;
    for (IAPrg* display : displays)
        function(display);
}

void CAprman::registerDisplay(IAPrg* display)
{
    if (!display)
        return;
    display->setDrivesProgress(m_drivesProgress);
    display->setFolderProgress(m_folderProgress);
    m_displays.push_back(display);
}

void CAprman::unregisterDisplay(IAPrg* display)
{
    m_displays.erase(std::remove(m_displays.begin(), m_displays.end(), display), m_displays.end());
}
