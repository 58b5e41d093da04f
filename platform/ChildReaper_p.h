// CChildReaper, private to Spawn.h: collects the exit of programs nobody waits
// for, so none stays a zombie. One per process (a function-local static), with
// one thread that sleeps in poll on the children's pidfds and an eventfd for
// new ones; the thread is joined when the platform library's statics go.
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
