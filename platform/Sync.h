// Synchronisation objects the ported code locks: re-entrant critical sections and
// unnamed mutexes, a binary semaphore, manual/auto-reset events, the named mutex
// shared between processes, and a CSingleLock guard. Any thread.
//
// Semantics (Win32-like where the code relies on it):
// - CCriticalSection, CMutex: re-entrant per thread (std::recursive_timed_mutex);
//   unlocking one the thread does not hold is the caller's fault (not checked).
// - CSemaphore: count 1 only (the only count the code uses); not re-entrant, any
//   thread may release it, a release while available is ignored (returns false).
// - CEvent: manual reset stays signalled until ResetEvent; auto reset lets one
//   waiter through per SetEvent and is reset by that wait.
// - CNamedMutex: re-entrant per thread, like a Win32 kernel mutex. One descriptor
//   per name in the process (an owner thread and a count), and flock on the lock
//   file "<encoded name>.lock" in the per-user runtime folder between processes
//   (runtimeFolder() of KnownFolders.h: $XDG_RUNTIME_DIR/Korvane, else
//   /tmp/korvane-<uid>, mode 0700, refused unless it is a real folder of the
//   user's that nobody else can enter). The name is encoded so it cannot leave the folder: bytes other than
//   A-Z a-z 0-9 "_" "-" become %XX ("/", "." and ".." included). An empty name or
//   one whose encoding exceeds a file name's length is refused. Lock files are
//   never deleted (deleting a flock file races with its next user). A child made
//   by fork gets a descriptor of its own on its first Lock, so it does not share
//   its parent's lock. A process that dies releases its locks (flock).
// - Lock(timeoutMs): kWaitInfinite waits for ever, 0 only tries. False on time-out;
//   the named mutex then sets the last error to WAIT_TIMEOUT (258), other
//   failures to their Win32 code.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr DWORD kWaitInfinite = 0xFFFFFFFFu;

class KV_EXPORT CSyncObject {
public:
    virtual ~CSyncObject();
    virtual bool Lock(DWORD timeoutMs = kWaitInfinite) = 0;
    virtual bool Unlock() = 0;
};

class KV_EXPORT CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    bool Lock(DWORD timeoutMs = kWaitInfinite) override;
    bool Unlock() override;

private:
    std::recursive_timed_mutex m_mutex;
};

// An unnamed mutex is the same re-entrant lock as a critical section.
class KV_EXPORT CMutex : public CCriticalSection {};

class KV_EXPORT CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(bool available = true) : m_isAvailable(available) {}
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    bool Lock(DWORD timeoutMs = kWaitInfinite) override;
    // Any thread may release; false (and no effect) when it was not taken.
    bool Unlock() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_isAvailable;
};

class KV_EXPORT CEvent : public CSyncObject {
public:
    explicit CEvent(bool initiallySignalled = false, bool manualReset = false)
        : m_isSignalled(initiallySignalled), m_isManualReset(manualReset) {}
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool SetEvent();
    bool ResetEvent();
    // Waits until signalled; an auto-reset event is reset by the wait that succeeds.
    bool Lock(DWORD timeoutMs = kWaitInfinite) override;
    bool Wait(DWORD timeoutMs = kWaitInfinite) { return Lock(timeoutMs); }
    bool Unlock() override { return true; }
    bool isSignalled();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_isSignalled;
    const bool m_isManualReset;
};

class KV_EXPORT CNamedMutex : public CSyncObject {
public:
    // Opens (or creates) the mutex of that name; see isValid()/error().
    explicit CNamedMutex(std::string_view name);
    ~CNamedMutex() override;
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    bool isValid() const;
    DWORD error() const { return m_error; }   // why the constructor failed
    bool Lock(DWORD timeoutMs = kWaitInfinite) override;
    // False (last error 288, not owner) when the calling thread does not own it.
    bool Unlock() override;

    // The lock file's name for a mutex name; empty when the name is refused.
    static std::string lockFileName(std::string_view name);

    class CState;

private:
    std::shared_ptr<CState> m_state;
    DWORD m_error = 0;
};

// Locks a sync object for a scope; unlocks on destruction if still locked.
class KV_EXPORT CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, bool initialLock = false);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Locking twice through one guard takes the object once.
    bool Lock(DWORD timeoutMs = kWaitInfinite);
    bool Unlock();
    bool IsLocked() const { return m_isLocked; }

private:
    CSyncObject* m_object;
    bool m_isLocked = false;
};
