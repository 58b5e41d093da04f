// CFolderChangeFlag: inotify_init1, inotify_add_watch and one non-blocking read.
#include "FolderChangeFlag.h"

#include "PathRules.h"

#include <sys/inotify.h>

#include <cerrno>
#include <cstdint>

namespace {

// A folder's own watch: what can change whether a program in it can be
// started (entries and their modes) or what a file in it holds (a finished
// write, a file renamed into place), and the folder itself going.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The nearest existing parent of a missing folder: only entries coming and
// going, not every write to a file there (a home folder has many).
constexpr std::uint32_t kParentMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

bool CFolderChangeFlag::reset()
{
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    m_isRaised = !m_inotify;
    return bool(m_inotify);
}

bool CFolderChangeFlag::watch(const std::string& folder)
{
    if (!m_inotify) {
        m_isRaised = true;
        return false;
    }
    std::string path = folder.empty() ? std::string(".") : folder;
    std::uint32_t mask = kFolderMask;
    for (;;) {
        if (::inotify_add_watch(m_inotify.get(), path.c_str(), mask) >= 0)
            return true;
        if (errno != ENOENT && errno != ENOTDIR)
            break; // no permission to read it, or no watches left
        std::string parent = PathRules::containingFolder(path);
        if (parent.empty())
            parent = path[0] == '/' ? std::string("/") : std::string(".");
        if (parent == path)
            break;
        path = std::move(parent);
        mask = kParentMask;
    }
    m_isRaised = true;
    return false;
}

bool CFolderChangeFlag::isRaised()
{
    if (m_isRaised || !m_inotify)
        return m_isRaised = true;
    // the events themselves do not matter, only that there were some
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotify.get(), events, sizeof events);
        if (n < 0 && errno == EINTR)
            continue;
        m_isRaised = !(n < 0 && errno == EAGAIN); // EAGAIN: nothing queued
        return m_isRaised;
    }
}
