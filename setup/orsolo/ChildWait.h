// ChildWait: waiting for a started program with a time-out while the
// user-interface thread goes on handling its events (a local event loop
// woken by the child's pidfd), so the wizard stays painted and answers
// while an uninstaller or a registration runs. Without an application
// object the wait simply blocks. User-interface thread.
#pragma once

#include <optional>
#include <sys/types.h>

// The child's exit status (128 + signal when killed); nullopt when it still
// runs at the time-out (it is left running) or cannot be waited on.
std::optional<int> waitForChildPumping(pid_t pid, int timeoutMs);
