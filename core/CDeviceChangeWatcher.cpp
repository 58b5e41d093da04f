// CDeviceChangeWatcher: a device change refreshes the volume table and the drive list.
#include "CDeviceChangeWatcher.h"

#include "CDrivesEnumeration.h"

#include <MountWatcher.h>
#include <Volumes.h>

// Defined here because the header only forward-declares CMountWatcher, and unique_ptr needs the
// full type to delete it.
CDeviceChangeWatcher::CDeviceChangeWatcher() = default;

CDeviceChangeWatcher::~CDeviceChangeWatcher()
{
    stop(); // before the callback goes
}

void CDeviceChangeWatcher::setCallback(CCallback callback)
{
    m_callback = std::move(callback);
}

bool CDeviceChangeWatcher::start(std::unique_ptr<IMountEventSource> source, std::uint64_t quietMs)
{
    // A second start replaces the earlier watch instead of running beside it.
    stop();
    m_watcher = std::make_unique<CMountWatcher>([this] { onDeviceChange(); }, std::move(source), quietMs);
    if (m_watcher->start())
        return true;
    // A watcher that failed to start is dropped, so m_watcher is set only between a successful
    // start and stop().
    m_watcher.reset();
    return false;
}

void CDeviceChangeWatcher::stop()
{
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
}

bool CDeviceChangeWatcher::isRunning() const
{
    return m_watcher && m_watcher->isRunning();
}

void CDeviceChangeWatcher::onDeviceChange()
{
    CVolumeTable::defaultTable()->refresh();
    CEnumAllDrives().refresh();
    if (m_callback)
        m_callback();
}
