// CChildReaper: collects the exit of programs started without a wait, so none
// stays a zombie. One per library (a function-local static), with one thread
// that sleeps in poll on the children's pidfds and an eventfd for new ones;
// the thread is joined when the library's statics are destroyed.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <thread>
#include <vector>

class CChildReaper {
public:
    static CChildReaper& instance();
    ~CChildReaper();
    CChildReaper(const CChildReaper&) = delete;
    CChildReaper& operator=(const CChildReaper&) = delete;

    // Takes over the child (and its pidfd, -1 for none) until it has ended.
    void adopt(pid_t pid, int pidfd);
    // Children adopted and not yet collected (tests).
    std::size_t pendingCount();

private:
    CChildReaper();
    void _run();
    void _wake();

    struct Child {
        pid_t pid;
        int pidfd;
    };
    std::mutex m_lock;
    std::vector<Child> m_children; // guarded by m_lock
    int m_wakeFd = -1;             // eventfd: new child or stop
    bool m_isStopping = false;     // guarded by m_lock
    std::thread m_thread;          // started on the first adoption
};
