// runUnprivileged: runs a check as the caller, or, for root (whom permission
// bits do not stop), in a forked child that has given root up for "nobody"
// (65534), so refusals by permissions are tested in both cases.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// root: a folder the check works in, opened to others (0755) when the child
// needs it. Returns check's result (0..254), or -1 when root cannot be given up.
inline int runUnprivileged(const std::string& root, int (*check)(const std::string&))
{
    if (::geteuid() != 0)
        return check(root);
    if (::chmod(root.c_str(), 0755) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0)
            ::_exit(255);
        ::_exit(check(root));
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// runWithUnprivilegedFiles: runs work on a thread of its own whose file
// accesses are checked as "nobody"'s (65534) when the caller is root: the
// thread's filesystem user changes (setfsuid, for that thread only), which
// drops its right to pass over permission bits. For work whose results must
// stay in this process (a scan the test then shows), where runUnprivileged's
// forked child could not hand them back. False when root's rights could not
// be given up on that thread (the work did not run).
inline bool runWithUnprivilegedFiles(const std::function<void()>& work)
{
    bool isRun = false;
    std::thread worker([&] {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
            if (::setfsuid(-1) != 65534) // the call answers the previous value: -1 asks only
                return;
        }
        work();
        isRun = true;
    });
    worker.join();
    return isRun;
}
