// CChildProcess: a program this library started: its process id and a pidfd.
// Waiting gives its exit code; a child that is dropped without a wait is
// handed to the platform's reaper (Spawn.h), so no zombie is left behind.
// Owned by the thread that started the program.
#pragma once

#include <FileRead.h>

#include <sys/types.h>

#include <optional>

class CChildProcess {
public:
    CChildProcess(pid_t pid, CUniqueFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete; // one owner waits or hands it on
    CChildProcess& operator=(const CChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits until the program has ended and answers its exit code (a program
    // ended by a signal answers 128 + the signal number); nullopt when it cannot
    // be waited for. On the user-interface thread of a running Qt application
    // the wait runs a local event loop, so windows keep painting meanwhile.
    std::optional<int> waitForExit();

private:
    pid_t m_pid;
    CUniqueFd m_pidfd; // invalid where the kernel offers none
    bool m_isCollected = false;
};
