// Icon handles: a heap cell per handle holding its QIcon, counted while alive.
#include "IconHandle.h"

#include <QIcon>

#include <atomic>
#include <new>

struct HICON__ {
    QIcon icon;
};

namespace {
std::atomic<std::size_t>& liveCount()
{
    static std::atomic<std::size_t> s_count{0}; // handles of this process, owned by this module
    return s_count;
}
} // namespace

HICON KvCreateIcon(const QIcon& icon)
{
    if (icon.isNull())
        return nullptr;
    HICON handle = new (std::nothrow) HICON__{icon};
    if (handle)
        ++liveCount();
    return handle;
}

QIcon KvIconOf(HICON icon) { return icon ? icon->icon : QIcon(); }

HICON CopyIcon(HICON icon) { return icon ? KvCreateIcon(icon->icon) : nullptr; }

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    delete icon; // the handle is the caller's to end, as with the system's icons
    --liveCount();
    return TRUE;
}

std::size_t KvLiveIconCount() { return liveCount().load(); }
