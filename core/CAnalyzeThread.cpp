// CAnalyzeThread: the worker of one folder analysis, its forwarding of the scan's
// notifications, the difference pass and the publication under the thread's lock.
#include "CAnalyzeThread.h"

#include "CAnalyzeManager_p.h"
#include "CAnalyzeThreadAllDrives.h"
#include "CFilter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Passes the managers' notifications on to the thread's notify of the moment, so
// a notify set later takes effect at once.
class _CNotify : public CAnalyzeManager::INotify {
public:
    explicit _CNotify(const std::atomic<CAnalyzeThread::INotify*>& target) : m_target(target) {}
    void onProgress(float progress) override
    {
        // The pointer is loaded once into a local, so the null check and the call use the same
        // notify even if setNotify() swaps it in between.
        if (CAnalyzeThread::INotify* notify = m_target.load())
            notify->onProgress(progress);
    }
    void onFinished() override
    {
        if (CAnalyzeThread::INotify* notify = m_target.load())
            notify->onFinished();
    }
    void onCanceled() override
    {
        if (CAnalyzeThread::INotify* notify = m_target.load())
            notify->onCanceled();
    }
    void onStarted() override
    {
        if (CAnalyzeThread::INotify* notify = m_target.load())
            notify->onStarted();
    }

private:
    const std::atomic<CAnalyzeThread::INotify*>& m_target;
};

} // namespace

class CAnalyzeThread::CImp {
public:
    // Both managers get the same stop flag, pause flag and forwarder, so one cancel or pause
    // reaches whichever pass is running. The forwarder holds a reference to m_notify, which must
    // therefore stay declared before it.
    explicit CImp(const std::atomic<bool>* cancel)
        : m_cancel(cancel), m_forwarder(std::make_unique<_CNotify>(m_notify))
    {
        for (CAnalyzeManager* manager : {&m_result, &m_difference}) {
            manager->setCancelVar(m_cancel);
            manager->setPauseVar(&m_pause);
            manager->setNotify(m_forwarder.get());
        }
    }
    virtual ~CImp() = default;

    virtual CAnalyzeManager& inProgressManager() { return *m_inProgress; }
    virtual CAnalyzeManager& resultManager() { return m_result; }
    // m_inProgress already starts at &m_result, so here the store leaves the pointer as it was.
    virtual void publish() { m_inProgress.store(&m_result); }
    virtual void setTranslateInterface(ITranslateInterface* translator) { m_result.setTranslateInterface(translator); }

    const std::atomic<bool>* m_cancel; // the thread's own stop flag
    std::atomic<bool> m_pause{false};
    std::uint32_t m_smallFileSize = 102400;
    CString m_path;
    CAnalyzeManager m_result;
    CAnalyzeManager m_difference;
    CFilter m_filter;
    std::atomic<CAnalyzeManager*> m_inProgress{&m_result}; // read by the reader while the worker publishes
    CAnalyzeThreadAllDrives* m_allDrives = nullptr;
    std::atomic<CAnalyzeThread::INotify*> m_notify{nullptr};
    std::unique_ptr<_CNotify> m_forwarder;
    CKVDiskCache* m_cache = nullptr;
    // Null means no difference pass, and getProgress() then uses the full range for the scan.
    CDrivesSnapshot* m_snapshot = nullptr;
    CBinarySemaphore m_lock;
    std::atomic<bool> m_differencePass{false};
};

CAnalyzeThread::CAnalyzeThread() : CExtThread(0), m_imp(std::make_unique<CImp>(stopFlag()))
{
}

CAnalyzeThread::~CAnalyzeThread()
{
    stop(); // while the managers still exist
}

void CAnalyzeThread::run()
{
    CImp& imp = *m_imp;
    try {
        // Reset first, or getProgress() would report the new scan from 0.7 upwards after a run
        // that had a difference pass.
        imp.m_differencePass = false;
        CAnalyzeManager& manager = imp.inProgressManager();
        // The setters for filter, cache and small file size only store values; they reach the
        // manager here, ahead of createAnalyze().
        manager.applyFilter(imp.m_filter);
        manager.setDiskCache(imp.m_cache);
        manager.setSmallFileSize(imp.m_smallFileSize);
        manager.createAnalyze(imp.m_path);

        if (imp.m_snapshot) {
            CKVDiskCache* compare = imp.m_snapshot->getCompareCache(imp.m_path);
            // An empty path, the drives overview, gets its difference pass even when there is no
            // compare cache; the cache handed on is then null.
            if (compare || imp.m_path.IsEmpty()) {
                imp.m_differencePass = true;
                CVolumeInfoLst volumes;
                imp.m_snapshot->fillVolumeList(volumes);
                imp.m_difference.enableVolList(&volumes);
                imp.m_difference.applyFilter(imp.m_filter);
                imp.m_difference.setDiskCache(compare);
                imp.m_difference.setTranslateInterface(&manager);
                imp.m_difference.setSmallFileSize(imp.m_smallFileSize);
                imp.m_difference.createAnalyze(imp.m_path);
            }
        }

        // The drives overview shows the largest entries of the drive the
        // all-drives thread is scanning too. The lists go in under this
        // manager's lock (the reader takes it too), taken after the all-drives
        // locks that getLDF holds; the thread's own lock is not held here.
        if (imp.m_allDrives && manager.getAnalyzePath().IsEmpty() && imp.m_allDrives->isRunning()) {
            const CAnalyzeManager& lists = imp.m_allDrives->getLDF(&imp.m_filter);
            manager.lockUnlock(true);
            manager._updateLDF(lists);
            manager.lockUnlock(false);
            // getLDF() returned with the inner result manager and the internal cache locked. This
            // releases both, so it has to come after the last use of lists.
            imp.m_allDrives->releaseLDF();
        }

        lockUnlock(true);
        imp.publish();
        lockUnlock(false);
        // Sent after the unlock, so the thread's lock is not held while the receiver's code runs.
        if (CAnalyzeThread::INotify* notify = imp.m_notify.load())
            notify->onFinished();
    } catch (const CAnalyzeManager::CCancelException&) {
        // cancelled or refused: the manager has sent onCanceled; nothing is published
    }
}

void CAnalyzeThread::startAnalyze(const CString& path)
{
    // Done before the running check, so calling this during a paused scan resumes that scan and
    // ignores the new path.
    m_imp->m_pause = false;
    if (isWorking())
        return;
    // Even with no scan running, this waits until the previous worker has left before m_path is
    // overwritten.
    cancelAnalyze();
    m_imp->m_path = path;
    start();
}

void CAnalyzeThread::cancelAnalyze()
{
    stop();
}

void CAnalyzeThread::pauseAnalyze(bool pause)
{
    m_imp->m_pause = pause;
}

void CAnalyzeThread::setNotify(INotify* notify)
{
    // The swap does not wait for a call under way: the worker may still be inside the old notify
    // when this returns.
    m_imp->m_notify = notify;
}

void CAnalyzeThread::setTranslateInterface(ITranslateInterface* translator)
{
    // Goes straight to the result manager. The difference manager is given that manager as its
    // translator in run().
    m_imp->setTranslateInterface(translator);
}

void CAnalyzeThread::setFilters(const CFilter& filter)
{
    // A plain copy without a lock, while run() reads the filter more than once, so set it only
    // when idle.
    m_imp->m_filter = filter;
}

void CAnalyzeThread::setDiskCache(CKVDiskCache* cache)
{
    m_imp->m_cache = cache;
}

void CAnalyzeThread::setDiffCache(CDrivesSnapshot* snapshot)
{
    m_imp->m_snapshot = snapshot;
}

void CAnalyzeThread::setSizeOfSmallFile(std::uint32_t size)
{
    m_imp->m_smallFileSize = size;
}

bool CAnalyzeThread::isWorking() const
{
    return const_cast<CAnalyzeThread*>(this)->isRunning();
}

const CString& CAnalyzeThread::getAnalyzePath() const
{
    return m_imp->m_path;
}

float CAnalyzeThread::getProgress() const
{
    if (!isWorking())
        return 1.0f;
    if (!m_imp->m_snapshot)
        return m_imp->m_inProgress.load()->getProgress();
    // With a snapshot the scan fills 0 to 0.7 and the difference pass the rest: a half-done scan
    // gives 0.35, a half-done difference pass 0.85.
    if (m_imp->m_differencePass)
        return 0.7f + 0.3f * m_imp->m_difference.getProgress();
    return 0.7f * m_imp->m_inProgress.load()->getProgress();
}

CAnalyzeManager& CAnalyzeThread::getAnalyzeManager() const
{
    return m_imp->m_result;
}

CAnalyzeManager& CAnalyzeThread::getDiffAnalyzeManager() const
{
    return m_imp->m_difference;
}

CAnalyzeManager& CAnalyzeThread::getInProgressAnalyzeManager() const
{
    return *m_imp->m_inProgress.load();
}

void CAnalyzeThread::lockUnlockProgress(bool lock)
{
    // The pointer is loaded anew for lock and unlock; the pair matches because it only ever holds
    // &m_result.
    m_imp->m_inProgress.load()->lockUnlock(lock);
}

void CAnalyzeThread::lockUnlockAll(bool lock)
{
    // Takes the result manager's lock only; m_difference is not covered.
    m_imp->m_result.lockUnlock(lock);
}

void CAnalyzeThread::lockUnlock(bool lock)
{
    if (lock)
        m_imp->m_lock.acquire();
    else
        m_imp->m_lock.release();
}

void CAnalyzeThread::waitForEndWork()
{
    // Only waits and does not ask the worker to stop, so a paused scan keeps the caller here until
    // it is resumed or cancelled.
    while (isWorking())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CAnalyzeThread::assignLDF(CAnalyzeManager& other)
{
    // The all-drives thread calls this once with its own manager, so the largest entries of
    // successive drives gather in one place.
    m_imp->m_result._applyLargestListFrom(&other);
}

void CAnalyzeThread::assignAnalyzeAllDrives(CAnalyzeThreadAllDrives* thread)
{
    // Lets run() merge in the lists of the drive being scanned; while this is null that step is
    // skipped.
    m_imp->m_allDrives = thread;
}
