// CExtThread: the base of every worker thread of the analysis core. A derived
// class supplies run(); the base starts it on a std::thread, offers a polled stop
// flag and a stop that waits until run() has left. Owner-thread API; run() is the worker's.
#pragma once

#include <KvExport.h>

#include <atomic>
#include <memory>
#include <thread>

// The thread interface of the analysis core's workers.
class KV_EXPORT IExtThread {
public:
    virtual ~IExtThread() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() = 0;
    virtual void onExit() = 0;
    virtual void terminate() = 0;
    virtual void run() = 0;
    virtual bool wait(unsigned ms) = 0;
    virtual bool startAndWait(unsigned ms) = 0;
};

// A fraction-done source for long operations.
class KV_EXPORT IProgress {
public:
    virtual ~IProgress() = default;
    virtual float getProgress() = 0; // 0..1
};

// Priorities: 0 normal; below 0 lowers the worker's nice value (-1: +5, -2: +10,
// -15 or less: 19) and puts its I/O in the best-effort class at level 7 (not the idle
// class, which would starve a scan that a cancel waits for). Above 0 is not raised.
//
// Duty of every derived class: call stop() at the start of its own destructor. The
// base destructor runs after the derived members are gone and cannot reach the
// derived run(); it stops as well, but only as a safety net (and logs when it had to).
class KV_EXPORT CExtThread : public IExtThread {
public:
    explicit CExtThread(int priority);
    ~CExtThread() override;

    CExtThread(const CExtThread&) = delete; // one object runs one thread: not copyable
    CExtThread& operator=(const CExtThread&) = delete;

    // Stops a previous run, clears the stop flag, then starts run() on a new thread.
    // When no thread can be created the object stays idle.
    void start() override;
    // Sets the stop flag and waits until the worker has left run() and onExit();
    // clears the flag afterwards. Returns at once when idle. Never call it from run().
    void stop() override;
    // True from start() until the worker has finished run() and onExit().
    bool isRunning() override;
    // Runs on the worker after run() returns; empty here.
    void onExit() override;
    // The forced end. Linux cannot kill a single thread safely, so the worker is
    // detached (and asked to stop), the object is marked not running, and this is
    // logged. Caveat: the detached run() still executes on this object until it
    // next polls the stop flag; the object must outlive that. Its onExit() is skipped.
    void terminate() override;
    // True when not running, or when the worker ends within ms milliseconds.
    bool wait(unsigned ms) override;
    // start(), request the stop, wait(ms); when the worker is still in run() after
    // that, terminate() and false.
    bool startAndWait(unsigned ms) override;

    bool isStopRequested() const;

protected:
    // The stop flag's address, for code that polls it without the object (the scan's
    // cancel variable).
    const std::atomic<bool>* stopFlag() const;

    // The run's shared state: outlives the object for a terminated (detached) worker.
    struct CRunState;

private:
    static void _threadEntry(CExtThread* self, std::shared_ptr<CRunState> state);
    void _applyPriority() const;

    std::shared_ptr<CRunState> m_state; // the current or last run; null before the first start
    std::thread m_thread;               // the last started worker; not joinable once stopped or detached
    const int m_priority;
    std::atomic<bool> m_stopRequested{false};
};
