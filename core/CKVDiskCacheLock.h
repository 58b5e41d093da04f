// CKVDiskCacheLock: the scan cache's binary semaphore, which also records the
// thread that took it, so the operations a caller runs "with the lock already
// held" can check that claim in debug builds. Any thread; not re-entrant.
#pragma once

#include <KvExport.h>
#include <Sync.h>

#include <atomic>
#include <thread>

class KV_EXPORT CKVDiskCacheLock : public CSyncObject {
public:
    CKVDiskCacheLock() = default;
    CKVDiskCacheLock(const CKVDiskCacheLock&) = delete; // guards one cache
    CKVDiskCacheLock& operator=(const CKVDiskCacheLock&) = delete;

    bool Lock(DWORD timeoutMs = kWaitInfinite) override;
    // Any thread may release, as with the semaphore; the record is cleared.
    bool Unlock() override;
    // True when the calling thread is the one that took the lock. The record is
    // kept in every build (a few bytes); only the checks are debug-only.
    bool isHeldByCurrentThread() const;
    // Debug builds: aborts unless the calling thread holds the lock.
    void assertHeld() const;

private:
    CSemaphore m_semaphore;
    std::atomic<std::thread::id> m_holder{};
};

// Scoped lock for operations with a "take the lock" flag: takes it when asked,
// otherwise checks (debug builds) that the caller already holds it.
class KV_EXPORT CKVDiskCacheGuard {
public:
    CKVDiskCacheGuard(CKVDiskCacheLock& lock, bool take) : m_lock(take ? &lock : nullptr)
    {
        if (m_lock)
            m_lock->Lock();
        else
            lock.assertHeld();
    }
    ~CKVDiskCacheGuard()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    CKVDiskCacheGuard(const CKVDiskCacheGuard&) = delete;
    CKVDiskCacheGuard& operator=(const CKVDiskCacheGuard&) = delete;

private:
    CKVDiskCacheLock* m_lock;
};
