// Sync objects over std::mutex/condition_variable; the named mutex adds a
// process-wide table of per-name states and flock on a lock file between processes.
#include "Sync.h"

#include "FileRead.h"
#include "KnownFolders.h"
#include "Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kErrorNotOwner = 288;

Clock::time_point s_deadline(DWORD timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Waits on cv until ready() holds or the time-out passes; true when ready.
template<class Lock, class Ready>
bool s_waitFor(std::condition_variable& cv, Lock& lock, DWORD timeoutMs, Ready ready)
{
    if (timeoutMs == kWaitInfinite) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_until(lock, s_deadline(timeoutMs), ready);
}

} // namespace

CSyncObject::~CSyncObject() = default;

// ---- CCriticalSection

bool CCriticalSection::Lock(DWORD timeoutMs)
{
    if (timeoutMs == kWaitInfinite) {
        m_mutex.lock();
        return true;
    }
    return m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

bool CCriticalSection::Unlock()
{
    m_mutex.unlock();
    return true;
}

// ---- CSemaphore

bool CSemaphore::Lock(DWORD timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!s_waitFor(m_changed, lock, timeoutMs, [this] { return m_isAvailable; }))
        return false;
    m_isAvailable = false;
    return true;
}

bool CSemaphore::Unlock()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isAvailable)
            return false;   // the count never goes above one
        m_isAvailable = true;
    }
    m_changed.notify_one();
    return true;
}

// ---- CEvent

bool CEvent::SetEvent()
{
    {
        std::lock_guard lock(m_mutex);
        m_isSignalled = true;
    }
    // Auto reset: one waiter takes the signal; waking all would only make the rest wait again.
    if (m_isManualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
    return true;
}

bool CEvent::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_isSignalled = false;
    return true;
}

bool CEvent::Lock(DWORD timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!s_waitFor(m_changed, lock, timeoutMs, [this] { return m_isSignalled; }))
        return false;
    if (!m_isManualReset)
        m_isSignalled = false;
    return true;
}

bool CEvent::isSignalled()
{
    std::lock_guard lock(m_mutex);
    return m_isSignalled;
}

// ---- CNamedMutex

// One per name in the process, shared by every CNamedMutex of that name.
class CNamedMutex::CState {
public:
    explicit CState(std::string path) : m_path(std::move(path)) {}

    // Opens the lock file; called with m_mutex held (or before sharing).
    DWORD open()
    {
        m_fd.reset();
        m_fd.reset(::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        m_pid = ::getpid();
        m_owner = std::thread::id();
        m_count = 0;
        return m_fd ? 0 : win32ErrorFromErrno(errno, m_path.c_str());
    }

    bool lock(DWORD timeoutMs)
    {
        const auto deadline = s_deadline(timeoutMs == kWaitInfinite ? 0 : timeoutMs);
        const auto self = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        // After fork the inherited descriptor shares the parent's flock: take our own.
        if (m_pid != ::getpid()) {
            if (DWORD error = open()) {
                SetLastError(error);
                return false;
            }
        }
        if (m_owner == self) {
            ++m_count;
            return true;
        }
        if (!s_waitFor(m_changed, lock, timeoutMs, [this] { return m_owner == std::thread::id(); })) {
            SetLastError(WAIT_TIMEOUT);
            return false;
        }
        // Claimed within the process; the other processes are asked by flock.
        // Other threads see the claim and wait on m_changed, not on the file.
        m_owner = self;
        lock.unlock();
        DWORD error = _flockUntil(timeoutMs, deadline);
        lock.lock();
        if (error) {
            m_owner = std::thread::id();
            lock.unlock();
            m_changed.notify_one();
            SetLastError(error);
            return false;
        }
        m_count = 1;
        return true;
    }

    bool unlock()
    {
        std::unique_lock lock(m_mutex);
        if (m_owner != std::this_thread::get_id() || m_pid != ::getpid()) {
            SetLastError(kErrorNotOwner);
            return false;
        }
        if (--m_count > 0)
            return true;
        ::flock(m_fd.get(), LOCK_UN);
        m_owner = std::thread::id();
        lock.unlock();
        m_changed.notify_one();
        return true;
    }

private:
    // flock has no time-out: poll it, backing off up to 20 ms between tries.
    DWORD _flockUntil(DWORD timeoutMs, Clock::time_point deadline)
    {
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return win32ErrorFromErrno(errno, m_path.c_str());
            if (timeoutMs != kWaitInfinite) {
                const auto now = Clock::now();
                if (now >= deadline)
                    return WAIT_TIMEOUT;
                pause = std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                            + std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

    const std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    CUniqueFd m_fd; // closing it also drops a flock still held
    pid_t m_pid = 0;
    std::thread::id m_owner;
    unsigned m_count = 0;
};

std::string CNamedMutex::lockFileName(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '_' || c == '-';
        if (plain) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    if (encoded.empty())
        return {};
    encoded += ".lock";
    if (encoded.size() > NAME_MAX)
        return {};
    return encoded;
}

CNamedMutex::CNamedMutex(std::string_view name)
{
    const std::string fileName = lockFileName(name);
    if (fileName.empty()) {
        m_error = name.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE;
        SetLastError(m_error);
        return;
    }
    const std::optional<std::string> folder = runtimeFolder();
    if (!folder) {
        m_error = GetLastError();
        if (m_error == 0)
            m_error = ERROR_ACCESS_DENIED;
        SetLastError(m_error);
        return;
    }
    const std::string path = *folder + "/" + fileName;

    // Owned by this library: the table of open names, one state per lock file.
    static std::mutex s_tableMutex;
    static std::map<std::string, std::weak_ptr<CState>> s_table;
    std::lock_guard lock(s_tableMutex);
    auto& slot = s_table[path];
    m_state = slot.lock();
    if (m_state)
        return;
    auto state = std::make_shared<CState>(path);
    if ((m_error = state->open()) != 0) {
        SetLastError(m_error);
        return;
    }
    slot = state;
    m_state = std::move(state);
    // Drop table entries whose mutexes are all gone.
    std::erase_if(s_table, [](const auto& entry) { return entry.second.expired(); });
}

CNamedMutex::~CNamedMutex() = default;

bool CNamedMutex::isValid() const { return m_state != nullptr; }

bool CNamedMutex::Lock(DWORD timeoutMs)
{
    if (!m_state) {
        SetLastError(m_error ? m_error : ERROR_INVALID_HANDLE);
        return false;
    }
    return m_state->lock(timeoutMs);
}

bool CNamedMutex::Unlock()
{
    if (!m_state) {
        SetLastError(m_error ? m_error : ERROR_INVALID_HANDLE);
        return false;
    }
    return m_state->unlock();
}

// ---- CSingleLock

CSingleLock::CSingleLock(CSyncObject* object, bool initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

bool CSingleLock::Lock(DWORD timeoutMs)
{
    if (m_isLocked)
        return true;
    if (!m_object)
        return false;
    m_isLocked = m_object->Lock(timeoutMs);
    return m_isLocked;
}

bool CSingleLock::Unlock()
{
    if (!m_isLocked)
        return false;
    m_isLocked = false;
    return m_object->Unlock();
}
