// CDeviceChangeWatcher: keeps the volume table and the shared drive list current
// when volumes come and go (device arrival and removal), then calls its callback,
// the device notification the frame passes on to the view. Started and stopped by
// its owner's thread; the refresh and the callback run on the watcher's thread.
//
// Choices made for this system: a device change is a change of the mount table
// (CMountWatcher over /proc/self/mountinfo, debounced); the volume table is
// refreshed first, because the drive list is built from it. The callback is
// called on the watcher thread: a window queues it to its own thread.
#pragma once

#include <KvExport.h>

#include <cstdint>
#include <functional>
#include <memory>

class CMountWatcher;
class IMountEventSource;

class KV_EXPORT CDeviceChangeWatcher {
public:
    using CCallback = std::function<void()>;

    CDeviceChangeWatcher();
    ~CDeviceChangeWatcher();
    CDeviceChangeWatcher(const CDeviceChangeWatcher&) = delete; // owns a watcher thread
    CDeviceChangeWatcher& operator=(const CDeviceChangeWatcher&) = delete;

    // Replaces the callback (only while stopped: the watcher thread calls it).
    void setCallback(CCallback callback);
    // Watches the source (null: this process's mount table); false when it cannot.
    bool start(std::unique_ptr<IMountEventSource> source = nullptr, std::uint64_t quietMs = 250);
    void stop();
    bool isRunning() const;

    // What a device change does: the volume table's refresh, the shared drive
    // list's refresh, then the callback.
    void onDeviceChange();

private:
    CCallback m_callback;
    std::unique_ptr<CMountWatcher> m_watcher;
};
