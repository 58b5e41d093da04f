// CExtThread: std::thread behind the worker base. "Created suspended, then resumed"
// is a start gate: the worker waits until start() has stored its handle.
#include "CExtThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct CExtThread::CRunState {
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;          // the gate: start() has finished setting up
    bool running = true;      // the "thread object": until run() and onExit() are done
    bool terminated = false;  // terminate() let this run go; the worker must not touch the object afterwards
    bool finished = false;    // the worker has left run() (also after terminate())
};

namespace {

void logThread(const char* text)
{
    std::fprintf(stderr, "Basalon: worker thread: %s\n", text);
}

constexpr int kIoprioWhoProcess = 1; // a thread id is a "process" for ioprio_set
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassShift = 13;

} // namespace

CExtThread::CExtThread(int priority) : m_priority(priority)
{
}

CExtThread::~CExtThread()
{
    // A derived class stops in its own destructor, while its members still exist.
    // Reaching here with a running worker means it did not: stop anyway, so the
    // std::thread is never destroyed joinable, and say so.
    if (isRunning())
        logThread("destroyed while running; the derived class must stop() in its destructor");
    stop();
    if (m_state) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->terminated && !m_state->finished)
            logThread("destroyed while a terminated worker is still inside run()");
    }
}

void CExtThread::start()
{
    stop();
    {
        // A terminated run that is still inside run() shares this object: let it
        // leave first (its stop flag is set), so one object never runs two workers.
        std::shared_ptr<CRunState> previous = m_state;
        if (previous) {
            std::unique_lock<std::mutex> lock(previous->mutex);
            if (previous->terminated && !previous->finished) {
                logThread("start waits for a terminated worker to leave run()");
                m_stopRequested = true;
                previous->changed.wait(lock, [&] { return previous->finished; });
            }
        }
    }
    m_stopRequested = false;

    auto state = std::make_shared<CRunState>();
    try {
        m_thread = std::thread(&CExtThread::_threadEntry, this, state);
    } catch (const std::system_error&) {
        logThread("cannot create the thread");
        return; // stays idle: m_state keeps the previous (finished) run
    }
    m_state = state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->go = true;
    }
    state->changed.notify_all();
}

void CExtThread::stop()
{
    m_stopRequested = true;
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            logThread("stop() called from inside run(); not waiting for itself");
            return;
        }
        m_thread.join();
    }
    m_stopRequested = false;
}

bool CExtThread::isRunning()
{
    std::shared_ptr<CRunState> state = m_state;
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->running;
}

void CExtThread::onExit()
{
}

void CExtThread::terminate()
{
    std::shared_ptr<CRunState> state = m_state;
    if (!state)
        return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->running)
            return;
        state->terminated = true;
        state->running = false;
    }
    state->changed.notify_all();
    m_stopRequested = true; // a cooperative run leaves at its next poll
    if (m_thread.joinable())
        m_thread.detach();
    logThread("terminated: the worker was detached and may still be inside run()");
}

bool CExtThread::wait(unsigned ms)
{
    std::shared_ptr<CRunState> state = m_state;
    if (!state)
        return true;
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !state->running; });
}

bool CExtThread::startAndWait(unsigned ms)
{
    start();
    m_stopRequested = true;
    if (wait(ms) || !isRunning())
        return true;
    terminate();
    return false;
}

bool CExtThread::isStopRequested() const
{
    return m_stopRequested;
}

const std::atomic<bool>* CExtThread::stopFlag() const
{
    return &m_stopRequested;
}

void CExtThread::_applyPriority() const
{
    if (m_priority >= 0)
        return; // raising needs privileges a desktop program does not have
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    const int offset = m_priority <= -15 ? 19 : (m_priority == -1 ? 5 : 10);
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0)
        current = 0;
    ::setpriority(PRIO_PROCESS, id_t(tid), std::min(19, current + offset));
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, (kIoprioClassBestEffort << kIoprioClassShift) | 7);
}

void CExtThread::_threadEntry(CExtThread* self, std::shared_ptr<CRunState> state)
{
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->go; });
    }
    self->_applyPriority();
    try {
        self->run();
    } catch (...) {
        logThread("run() left by an exception");
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        if (state->terminated) {
            // the object may be gone or running another worker: touch nothing of it
            state->changed.notify_all();
            return;
        }
    }
    state->changed.notify_all();
    try {
        self->onExit();
    } catch (...) {
        logThread("onExit() left by an exception");
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
    }
    state->changed.notify_all();
}
