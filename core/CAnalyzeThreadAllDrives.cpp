// CAnalyzeThreadAllDrives: the drive-after-drive run, the hand-over of trees to the
// main cache and the overall progress.
#include "CAnalyzeThreadAllDrives.h"

#include "CAnalyzeThread.h"
#include "CDrivesEnumeration.h"
#include "CInfoNode.h"
#include "CKVDiskCache.h"

#include <FileTime.h>

#include <algorithm>
#include <atomic>
#include <vector>

class CAnalyzeThreadAllDrives::CImp : public CAnalyzeThread::INotify {
public:
    explicit CImp(CAnalyzeThreadAllDrives& owner) : m_owner(owner)
    {
        m_inner.setNotify(this);
        m_inner.assignLDF(m_allDrives);
    }
    ~CImp() { m_inner.cancelAnalyze(); }

    void onProgress(float progress) override;
    void onFinished() override {}
    void onCanceled() override {}
    void onStarted() override {}

    int driveCount() const { return m_roots.empty() ? m_drives.getCount() : int(m_roots.size()); }
    CString rootAt(int index) const
    {
        if (!m_roots.empty())
            return index < int(m_roots.size()) ? *std::next(m_roots.begin(), index) : CString();
        return m_drives.getDrive(unsigned(index)).m_letter;
    }

    CAnalyzeThreadAllDrives& m_owner;
    CKVDiskCache m_internalCache;
    CAnalyzeThread m_inner;
    CAnalyzeThread* m_mainThread = nullptr;
    CAnalyzeManager m_allDrives;
    CAnalyzeManager m_filtered; // lists of the drive being scanned, for getLDF with a filter
    CKVDiskCache* m_mainCache = nullptr;
    CEnumAllDrives m_enumerator;
    std::uint64_t m_smallFileSize = 1048576;
    std::atomic<std::uint32_t> m_drivesDone{0};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_isPaused{false};
    std::atomic<CAnalyzeThreadAllDrives::INotify*> m_notify{nullptr};
    std::list<CString> m_roots;
    CDrivesEnumeration m_drives;
};

void CAnalyzeThreadAllDrives::CImp::onProgress(float progress)
{
    const int count = driveCount();
    float overall = 0.0f;
    if (count > 0)
        overall = std::clamp(float(m_drivesDone) / float(count) + progress / float(count), 0.0f, 1.0f);
    m_progress = overall;
    if (CAnalyzeThreadAllDrives::INotify* notify = m_notify.load())
        notify->onAllDrivesProgress(overall);
}

CAnalyzeThreadAllDrives::CAnalyzeThreadAllDrives() : CExtThread(-2), m_imp(std::make_unique<CImp>(*this))
{
}

CAnalyzeThreadAllDrives::~CAnalyzeThreadAllDrives()
{
    stop(); // while the private part still exists
}

void CAnalyzeThreadAllDrives::run()
{
    CImp& imp = *m_imp;
    {
        // a reader may be inside getLDF (null filter) with these lists
        imp.m_inner.lockUnlockAll(true);
        imp.m_allDrives._clearLDF();
        imp.m_inner.lockUnlockAll(false);
    }
    imp.m_enumerator.refresh();
    imp.m_enumerator.fillDrivesEnumerator(imp.m_drives);
    const int count = imp.driveCount();
    imp.m_drivesDone = 0;
    imp.m_progress = 0.0f;
    imp.m_inner.setDiskCache(&imp.m_internalCache);
    imp.m_inner.setSizeOfSmallFile(std::uint32_t(imp.m_smallFileSize));
    if (imp.m_mainCache)
        imp.m_internalCache.setMinimalFileSize(imp.m_mainCache->getMinimalFileSize());

    auto notify = [&imp](auto member) {
        if (CAnalyzeThreadAllDrives::INotify* target = imp.m_notify.load())
            (target->*member)();
    };
    bool isMoved = false;
    while (!isStopRequested() && int(imp.m_drivesDone) < count) {
        // a paused run holds its next drive until the pause ends (the inner start
        // clears its own pause, so the drive is not started before)
        while (imp.m_isPaused && !isStopRequested())
            Sleep(1);
        if (!isStopRequested()) {
            imp.m_inner.startAnalyze(imp.rootAt(int(imp.m_drivesDone)));
            imp.m_inner.pauseAnalyze(imp.m_isPaused);
        }
        while (imp.m_inner.isWorking() && !isStopRequested())
            Sleep(1);
        if (isStopRequested()) {
            imp.m_inner.cancelAnalyze();
            notify(&INotify::onAllDrivesCanceled);
            imp.m_progress = 0.0f;
            return;
        }
        isMoved = accessAndUpdateCache();
        Sleep(1);
        ++imp.m_drivesDone;
        imp.onProgress(0.0f);
    }
    if (!isStopRequested()) {
        // without a main cache there is nowhere to move the trees: the run ends
        while (!isMoved && imp.m_mainCache && !isStopRequested()) {
            isMoved = accessAndUpdateCache();
            if (!isMoved)
                Sleep(1);
        }
        if (isStopRequested())
            notify(&INotify::onAllDrivesCanceled);
        else
            notify(&INotify::onAllDrivesFinished);
    }
    imp.m_progress = 0.0f;
}

void CAnalyzeThreadAllDrives::setMainThread(CAnalyzeThread& thread)
{
    m_imp->m_mainThread = &thread;
}

void CAnalyzeThreadAllDrives::setMainCache(CKVDiskCache& cache)
{
    m_imp->m_mainCache = &cache;
}

void CAnalyzeThreadAllDrives::setSmallFileSize(std::uint64_t size)
{
    m_imp->m_smallFileSize = size;
}

void CAnalyzeThreadAllDrives::setNotify(INotify* notify)
{
    m_imp->m_notify = notify;
}

void CAnalyzeThreadAllDrives::pauseAnalyze(bool pause)
{
    m_imp->m_isPaused = pause;
    m_imp->m_inner.pauseAnalyze(pause);
}

bool CAnalyzeThreadAllDrives::isPause() const
{
    return m_imp->m_isPaused;
}

const CAnalyzeManager& CAnalyzeThreadAllDrives::getAM() const
{
    return m_imp->m_inner.getInProgressAnalyzeManager();
}

const CAnalyzeManager& CAnalyzeThreadAllDrives::getLDF(CFilter* filter) const
{
    CImp& imp = *m_imp;
    // Manager before cache, as the scan takes them. The inner result manager is the
    // one that scans: its lock guards the temporary cache (pointer and tree) while
    // the walk grows it, and serialises the callers of this pair, so the filtered
    // manager has one user at a time. A paused or yielding walk holds no lock.
    imp.m_inner.lockUnlockAll(true);
    imp.m_internalCache.lockUnlock(true);
    if (!filter)
        return imp.m_allDrives;
    // only the drive being scanned: the finished ones are in the main cache already
    imp.m_filtered._clearLDF();
    CAnalyzeManager& scanning = imp.m_inner.getInProgressAnalyzeManager();
    if (&scanning == &imp.m_inner.getAnalyzeManager()) { // the manager whose lock is held
        if (const CInfoNode* tree = scanning.getTemporaryCache()) {
            // the tree drops files below the cache's minimal size: without a filter their
            // folders' sums count; with one, only files that pass (read from disk
            // where the tree keeps sums only)
            imp.m_filtered.setMinimalFileSize(imp.m_internalCache.getMinimalFileSize());
            imp.m_filtered.calculateLDF(*tree, filter);
        }
    }
    return imp.m_filtered;
}

void CAnalyzeThreadAllDrives::releaseLDF()
{
    m_imp->m_internalCache.lockUnlock(false);
    m_imp->m_inner.lockUnlockAll(false);
}

void CAnalyzeThreadAllDrives::setDrives(const std::list<CString>& roots)
{
    m_imp->m_roots = roots;
}

bool CAnalyzeThreadAllDrives::accessAndUpdateCache()
{
    CImp& imp = *m_imp;
    if (!imp.m_mainCache || (imp.m_mainThread && imp.m_mainThread->isWorking()))
        return false;
    imp.m_mainCache->lockUnlock(true);
    bool isMoved = false;
    if (!imp.m_mainThread || !imp.m_mainThread->isWorking()) {
        imp.m_mainCache->moveItemsFrom(imp.m_internalCache, false);
        isMoved = true;
    }
    imp.m_mainCache->lockUnlock(false);
    return isMoved;
}

CKVDiskCache& CAnalyzeThreadAllDrives::_getInternalCache()
{
    return m_imp->m_internalCache;
}

float CAnalyzeThreadAllDrives::getProgress()
{
    return m_imp->m_progress;
}
