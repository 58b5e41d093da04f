// SHGetFileInfoA over the item rules of ShellItemInfo and the system image list.
#include "FileInfo.h"

#include "ItemIdList.h"
#include "ShellItemInfo.h"
#include "ShellPaths.h"
#include "SystemImageList.h"

#include <PathRules.h>

#include <cstring>

namespace {
// Copies UTF-8 text into a fixed buffer, cutting before a character that does not fit.
void copyText(char* buffer, std::size_t capacity, const std::string& text)
{
    // One byte is kept for the closing NUL. With capacity 3 and the text "aéb" (4 bytes), n starts
    // at 2, where text[2] is the second byte of "é"; it steps back to 1 and only "a" is copied.
    std::size_t n = std::min(text.size(), capacity - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n; // text[n] continues a character that would be cut
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

DWORD_PTR imageListHandle() { return reinterpret_cast<DWORD_PTR>(&CSystemImageList::instance()); }

// A negative index gives a null handle; otherwise each call makes a new icon.
HICON iconAt(int index) { return index >= 0 ? KvCreateIcon(CSystemImageList::instance().icon(index)) : nullptr; }

// SHGFI_USEFILEATTRIBUTES: the answer from the name and the given attributes alone.
DWORD_PTR infoByName(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT flags)
{
    const std::string name = PathRules::lastComponent(path);
    // The folder bit is the caller's word, not the disk's, so a path that does not exist still
    // gets an answer.
    const bool isFolder = (fileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const int index = KvIconIndexOfName(name, isFolder, (flags & SHGFI_OPENICON) != 0);
    if (info) {
        if (flags & SHGFI_SYSICONINDEX)
            info->iIcon = index;
        if (flags & SHGFI_ICON)
            info->hIcon = iconAt(index);
        if (flags & SHGFI_DISPLAYNAME)
            copyText(info->szDisplayName, sizeof info->szDisplayName, name);
        if (flags & SHGFI_TYPENAME)
            copyText(info->szTypeName, sizeof info->szTypeName, KvTypeNameOfName(name, isFolder));
        if (flags & SHGFI_ATTRIBUTES)
            info->dwAttributes = 0; // nothing is known without looking
    }
    return (flags & SHGFI_SYSICONINDEX) ? imageListHandle() : 1;
}
} // namespace

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags)
{
    if (!path || (info && infoSize < sizeof(SHFILEINFOA)))
        return 0;
    if (info) {
        // The outputs are cleared before the first lookup, so a return of 0 from one leaves no
        // stale text or handle. With SHGFI_ATTR_SPECIFIED dwAttributes is kept, because it is then
        // an input: the mask read further down.
        info->hIcon = nullptr;
        info->iIcon = 0;
        info->szDisplayName[0] = 0;
        info->szTypeName[0] = 0;
        if (!(flags & SHGFI_ATTR_SPECIFIED))
            info->dwAttributes = 0;
    }
    // The short way needs path to be text, and attributes need the real entry, so either flag
    // leads on to the lookups by item-id list.
    if ((flags & SHGFI_USEFILEATTRIBUTES) && !(flags & SHGFI_PIDL) && !(flags & SHGFI_ATTRIBUTES))
        return infoByName(path, fileAttributes, info, flags);

    // parsed owns a list made here until the function returns. pidl only borrows: with SHGFI_PIDL
    // it points at the caller's own list, which stays the caller's.
    CPidl parsed;
    PCIDLIST_ABSOLUTE pidl = nullptr;
    if (flags & SHGFI_PIDL) {
        pidl = reinterpret_cast<PCIDLIST_ABSOLUTE>(path);
    } else {
        LPITEMIDLIST made = nullptr;
        if (FAILED(KvPidlFromPath(path, &made, true)))
            return 0;
        parsed.reset(made);
        pidl = parsed.get();
    }

    int index = -1;
    if (flags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) {
        index = KvIconIndexOf(pidl, (flags & SHGFI_OPENICON) != 0);
        if (index < 0)
            return 0;
    }
    if (flags & SHGFI_ATTRIBUTES) {
        // The value goes in as the set of attributes asked for and comes back as the answer.
        // Without a mask from the caller every bit is asked for.
        SFGAOF attributes = (info && (flags & SHGFI_ATTR_SPECIFIED)) ? info->dwAttributes : 0xFFFFFFFFu;
        if (FAILED(KvAttributesOf(pidl, &attributes)))
            return 0;
        if (info)
            info->dwAttributes = attributes;
    }
    if (info) {
        if (flags & SHGFI_SYSICONINDEX)
            info->iIcon = index;
        if (flags & SHGFI_ICON)
            info->hIcon = iconAt(index);
        if (flags & SHGFI_DISPLAYNAME) {
            const auto name = KvDisplayNameOf(pidl, SHGDN_NORMAL);
            // The icon was already made above. A caller that gets 0 has no reason to destroy it,
            // so it is released here and the field cleared.
            if (!name) {
                DestroyIcon(info->hIcon);
                info->hIcon = nullptr;
                return 0;
            }
            copyText(info->szDisplayName, sizeof info->szDisplayName, *name);
        }
        if (flags & SHGFI_TYPENAME)
            copyText(info->szTypeName, sizeof info->szTypeName, KvTypeNameOf(pidl));
    }
    return (flags & SHGFI_SYSICONINDEX) ? imageListHandle() : 1;
}
