// runUnprivileged: runs a check as the caller, or, for root (whom permission
// bits do not stop), in a forked child that has given root up for "nobody"
// (65534), so refusals by permissions are tested in both cases.
#pragma once

#include <string>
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
