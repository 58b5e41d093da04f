// OmnivellPidl: item-id lists through the platform's shell layer.
#include "OmnivellPidl.h"

#include <shell/ShellPaths.h>

std::size_t pidlSize(PCUIDLIST_RELATIVE list) { return list ? ILGetSize(list) : 0; }

// Neither null nor the end of the list is checked here, so the caller stops at the terminator.
LPITEMIDLIST nextPidlItem(PCUIDLIST_RELATIVE item) { return ILGetNext(item); }

LPITEMIDLIST clonePidl(PCUIDLIST_RELATIVE list) { return list ? ILClone(list) : nullptr; }

void freePidl(CPidlHolder& holder) { holder.reset(); }

CPidlHolder pidlFromBytes(BSTR bytes)
{
    if (!bytes)
        return {};
    // The length comes from the BSTR in bytes, so zero bytes inside the list do not cut it short.
    return CPidlHolder(KvItemIdListFromBytes(bytes, SysStringByteLen(bytes), ItemIdListShape::Absolute));
}

void replacePidl(CPidlHolder& holder, BSTR bytes)
{
    // The old list goes first, so bytes without a valid list leave the holder empty.
    holder.reset();
    holder = pidlFromBytes(bytes);
}

CPidlHolder pidlFromDisplayName(std::string_view displayName)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(KvPidlFromPath(displayName, &list, true)))
        return {};
    return CPidlHolder(list);
}
