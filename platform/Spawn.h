// Spawn: starting a program with an argument vector (posix_spawnp, never a
// shell: every argument reaches the program as it is, blanks, quotes and "$"
// included), in a working folder of the caller's choice, with optional pipes
// to its standard streams (O_CLOEXEC on our ends, so no other child inherits
// them), and waiting for it or leaving it to the process's one reaper. The
// child starts with an empty signal mask and every signal at its default
// action, whatever the starting thread blocked or ignored. Any thread.
#pragma once

#include "FileRead.h"
#include "KvExport.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct KV_EXPORT KvSpawnOptions {
    std::string program;       // what to start when it differs from argv[0]; empty: argv[0]
    std::string workingFolder; // empty: the caller's
    bool pipeStdin = false;
    bool pipeStdout = false;
    bool pipeStderr = false;
};

struct KV_EXPORT KvChild {
    pid_t pid = -1;
    CUniqueFd stdinFd;  // our ends of the asked pipes, else -1
    CUniqueFd stdoutFd;
    CUniqueFd stderrFd;
};

// Starts options.program, else argv[0] (looked up in PATH when it holds no
// "/"), with argv. nullopt with errno set when it cannot be started (no
// program, no such folder, ...).
KV_EXPORT std::optional<KvChild> spawnProgram(const std::vector<std::string>& argv, const KvSpawnOptions& options = {});
// Waits for the child to end; its exit status (128 + signal when killed), -1 when it cannot be waited on.
KV_EXPORT int waitForChild(pid_t pid);
// Waits at most timeoutMs for the child to end: its exit status as
// waitForChild gives it, nullopt when it is still running at the time-out (it
// is left running, still the caller's child) or cannot be waited on.
KV_EXPORT std::optional<int> waitForChildWithin(pid_t pid, int timeoutMs);
// A pidfd of the child (close-on-exec): readable once it has ended, for an
// event loop to wait on. Invalid where the kernel offers none.
KV_EXPORT CUniqueFd openChildFd(pid_t pid);
// Nobody waits for this child: the reaper collects it when it ends, so it
// leaves no zombie. It takes the child's pidfd when given, else opens one.
KV_EXPORT void reapInBackground(pid_t pid, CUniqueFd childFd = CUniqueFd());
