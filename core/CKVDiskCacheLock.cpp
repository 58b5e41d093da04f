// CKVDiskCacheLock: the holder record beside the semaphore. The record is set
// after the semaphore is taken and cleared before it is given back, so a thread
// that reads its own id there really holds the lock.
#include "CKVDiskCacheLock.h"

#include <cstdio>
#include <cstdlib>

bool CKVDiskCacheLock::Lock(DWORD timeoutMs)
{
    if (!m_semaphore.Lock(timeoutMs))
        return false;
    m_holder.store(std::this_thread::get_id());
    return true;
}

bool CKVDiskCacheLock::Unlock()
{
    m_holder.store(std::thread::id());
    return m_semaphore.Unlock();
}

bool CKVDiskCacheLock::isHeldByCurrentThread() const
{
    return m_holder.load() == std::this_thread::get_id();
}

void CKVDiskCacheLock::assertHeld() const
{
#ifndef NDEBUG
    if (!isHeldByCurrentThread()) {
        std::fprintf(stderr, "Basalon: scan cache operation without its lock held by this thread\n");
        std::abort();
    }
#endif
}
