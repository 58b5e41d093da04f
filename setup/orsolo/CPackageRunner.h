// CPackageRunner: the worker thread that runs the runtime package command and
// waits for it or for a cancel, whichever comes first; a cancel kills the
// package's program. The outcome is handed to a callback on the worker
// thread (the dialog queues it to its own thread). The owner joins the
// worker before it goes (destruction cancels and joins). Owned and started
// by one thread; the cancel may come from any.
#pragma once

#include <FileRead.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class CPackageRunner {
public:
    enum class Status { Finished, Failed, StartFailed, Cancelled };
    struct Outcome {
        Status status = Status::Failed;
        int exitCode = -1; // the package program's, when it ended by itself
        int startError = 0; // errno of a start failure
    };
    using OutcomeHandler = std::function<void(const Outcome&)>;

    CPackageRunner();
    ~CPackageRunner();
    CPackageRunner(const CPackageRunner&) = delete;
    CPackageRunner& operator=(const CPackageRunner&) = delete;

    // Starts the worker on the argument vector (argv[0] an absolute path).
    void start(std::vector<std::string> argv, OutcomeHandler onOutcome);
    void cancel();
    void join();

    // A package's exit codes that mean success: 0, and 3010 (done, a restart is due).
    static bool isSuccessCode(int code) { return code == 0 || code == 3010; }

private:
    void _run(std::vector<std::string> argv, OutcomeHandler onOutcome);

    CUniqueFd m_cancelFd; // eventfd: written once to cancel
    std::thread m_worker;
};
