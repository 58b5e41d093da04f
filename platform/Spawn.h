// Spawn: starting a program with an argument vector (posix_spawnp, never a
// shell: every argument reaches the program as it is, blanks, quotes and "$"
// included), in a working folder of the caller's choice, with optional pipes
// to its standard streams (O_CLOEXEC on our ends, so no other child inherits
// them), and waiting for it or leaving it to a reaper. Any thread.
#pragma once

#include "FileRead.h"
#include "KvExport.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct KV_EXPORT KvSpawnOptions {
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

// Starts argv[0] (looked up in PATH when it holds no "/") with argv. nullopt
// with errno set when it cannot be started (no program, no such folder, ...).
KV_EXPORT std::optional<KvChild> spawnProgram(const std::vector<std::string>& argv, const KvSpawnOptions& options = {});
// Waits for the child to end; its exit status (128 + signal when killed), -1 when it cannot be waited on.
KV_EXPORT int waitForChild(pid_t pid);
// Nobody waits for this child: a small thread reaps it when it ends, so it leaves no zombie.
KV_EXPORT void reapInBackground(pid_t pid);
