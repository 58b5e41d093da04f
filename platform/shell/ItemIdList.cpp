// Item identifier lists: arithmetic over the [u16 cb][u8 kind][payload] items and
// the checked reader for list bytes that come from outside.
#include "ItemIdList.h"

#include <cstring>

namespace {
// Builds, walks, compares and cuts lists of packed items, in which a size field that counts itself
// leads to the next item and a size of 0 ends the list. The IL functions follow those sizes
// without knowing where the buffer ends, so bytes from outside go through KvItemIdListFromBytes,
// which checks them against their length before cloning. New lists come from allocList, which
// places the terminator, and belong to the caller; ILGetNext, ILFindLastID and ILFindChild instead
// return pointers into the list they were given.
constexpr std::size_t kSizeField = 2;
constexpr std::size_t kItemHeader = 3; // size field + kind byte
// The size field is 16 bits wide and counts the 3 header bytes, so a payload can have at most
// 65532 bytes.
constexpr std::size_t kMaxItemSize = 0xFFFF;

USHORT itemSize(const void* at)
{
    USHORT cb;
    std::memcpy(&cb, at, sizeof cb); // items need not be aligned
    return cb;
}

const BYTE* bytesOf(PCUIDLIST_RELATIVE pidl) { return reinterpret_cast<const BYTE*>(pidl); }

// Bytes of the items alone (no terminator).
std::size_t itemBytes(PCUIDLIST_RELATIVE pidl)
{
    // Computer (3 + 16 = 19 bytes) followed by the volume "/home" (3 + 5 = 8) gives 27; ILGetSize
    // adds the terminator and reports 29.
    std::size_t n = 0;
    const BYTE* p = bytesOf(pidl);
    while (USHORT cb = itemSize(p + n))
        n += cb;
    return n;
}

// Only the terminator is written; the caller must fill the item bytes before it. A count of 0
// gives a complete empty list.
LPITEMIDLIST allocList(std::size_t itemByteCount)
{
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(itemByteCount + kSizeField));
    if (p)
        std::memset(p + itemByteCount, 0, kSizeField);
    return reinterpret_cast<LPITEMIDLIST>(p);
}

LPITEMIDLIST makeItem(ShellItemKind kind, const void* payload, std::size_t size)
{
    if (size + kItemHeader > kMaxItemSize)
        return nullptr;
    LPITEMIDLIST list = allocList(size + kItemHeader);
    if (!list)
        return nullptr;
    auto* p = reinterpret_cast<BYTE*>(list);
    const USHORT cb = USHORT(size + kItemHeader);
    std::memcpy(p, &cb, sizeof cb);
    p[2] = BYTE(kind);
    if (size)
        std::memcpy(p + kItemHeader, payload, size);
    return list;
}

bool isValidItem(ShellItemKind kind, std::string_view payload)
{
    switch (kind) {
    case ShellItemKind::VirtualFolder:
        return payload.size() == sizeof(CLSID);
    case ShellItemKind::Volume:
        // "/" passes by its size and "/home" by its last character, while "/home/" is refused:
        // list equality is byte-exact, so a second spelling of one mount path would not compare
        // equal.
        return !payload.empty() && payload.front() == '/' && payload.find('\0') == std::string_view::npos &&
               (payload.size() == 1 || payload.back() != '/');
    case ShellItemKind::FileSystem:
        return KvIsSingleNameComponent(payload);
    }
    return false;
}
} // namespace

HRESULT SHGetMalloc(IMalloc** malloc) { return CoGetMalloc(1, malloc); }

UINT ILGetSize(PCUIDLIST_RELATIVE pidl) { return pidl ? UINT(itemBytes(pidl) + kSizeField) : 0; }

LPITEMIDLIST ILGetNext(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const USHORT cb = itemSize(pidl);
    if (!cb)
        return nullptr;
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(bytesOf(pidl) + cb));
}

BOOL ILIsEmpty(PCUIDLIST_RELATIVE pidl) { return !pidl || itemSize(pidl) == 0; }

UINT KvILCount(PCUIDLIST_RELATIVE pidl)
{
    UINT n = 0;
    for (const BYTE* p = pidl ? bytesOf(pidl) : nullptr; p && itemSize(p); p += itemSize(p))
        ++n;
    return n;
}

// Counting starts at pidl, so a pointer into a longer list, such as one from ILFindChild, copies
// just the tail from there on.
LPITEMIDLIST ILClone(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const std::size_t n = itemBytes(pidl);
    LPITEMIDLIST copy = allocList(n);
    if (copy && n)
        std::memcpy(copy, pidl, n);
    return copy;
}

LPITEMIDLIST ILCloneFirst(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const std::size_t n = itemSize(pidl);
    LPITEMIDLIST copy = allocList(n);
    if (copy && n)
        std::memcpy(copy, pidl, n);
    return copy;
}

LPITEMIDLIST ILCombine(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b)
{
    if (!a)
        return ILClone(b);
    if (!b)
        return ILClone(a);
    // itemBytes leaves out a's terminator, so b's first item lands right behind a's last one and
    // allocList's terminator closes the joined list.
    const std::size_t na = itemBytes(a), nb = itemBytes(b);
    LPITEMIDLIST list = allocList(na + nb);
    if (!list)
        return nullptr;
    auto* p = reinterpret_cast<BYTE*>(list);
    if (na)
        std::memcpy(p, a, na);
    if (nb)
        std::memcpy(p + na, b, nb);
    return list;
}

LPITEMIDLIST ILFindLastID(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const BYTE* p = bytesOf(pidl);
    const BYTE* last = p;
    // last trails p by one item, so when p reaches the terminator last still holds the item before
    // it; in an empty list both stay at the start.
    while (USHORT cb = itemSize(p)) {
        last = p;
        p += cb;
    }
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(last));
}

BOOL ILRemoveLastID(LPITEMIDLIST pidl)
{
    if (ILIsEmpty(pidl))
        return FALSE;
    // Zeroing the size field turns the last item into the terminator. The block keeps its
    // allocated size, but ILGetSize then reports less: 29 bytes become 21 when "/home" is cut from
    // below Computer.
    std::memset(ILFindLastID(pidl), 0, kSizeField);
    return TRUE;
}

BOOL ILIsEqual(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b)
{
    if (!a || !b)
        return a == b;
    const std::size_t na = itemBytes(a);
    return na == itemBytes(b) && std::memcmp(a, b, na) == 0;
}

LPITEMIDLIST ILFindChild(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child)
{
    if (!parent || !child)
        return nullptr;
    const BYTE* p = bytesOf(parent);
    const BYTE* c = bytesOf(child);
    // item by item, so a parent item that is a byte prefix of a longer child item does not match
    while (USHORT cb = itemSize(p)) {
        // A child that ends first shows size 0 here, which differs from cb, so memcmp never runs
        // past its terminator.
        if (itemSize(c) != cb || std::memcmp(p, c, cb) != 0)
            return nullptr;
        p += cb;
        c += cb;
    }
    // Equal lists leave c on child's terminator, so the result is an empty list, not null; an
    // empty parent yields child itself.
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(c));
}

BOOL ILIsParent(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child, BOOL immediate)
{
    PCUIDLIST_RELATIVE rest = ILFindChild(parent, child);
    if (!rest)
        return FALSE;
    // With immediate off, a list also counts as its own parent, since ILFindChild then returns the
    // terminator.
    return immediate ? KvILCount(rest) == 1 : TRUE;
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

// Checks the header and the kind but not the payload's form. The returned view points into the
// list, so it must not outlive it.
std::optional<CShellItemView> KvReadItem(PCUIDLIST_RELATIVE pidl)
{
    if (ILIsEmpty(pidl))
        return std::nullopt;
    const USHORT cb = itemSize(pidl);
    if (cb < kItemHeader)
        return std::nullopt;
    const BYTE* p = bytesOf(pidl);
    const auto kind = ShellItemKind(p[2]);
    if (kind != ShellItemKind::VirtualFolder && kind != ShellItemKind::Volume && kind != ShellItemKind::FileSystem)
        return std::nullopt;
    return CShellItemView{kind, std::string_view(reinterpret_cast<const char*>(p + kItemHeader), cb - kItemHeader)};
}

std::optional<CLSID> KvItemClsid(const CShellItemView& item)
{
    if (item.kind != ShellItemKind::VirtualFolder || item.payload.size() != sizeof(CLSID))
        return std::nullopt;
    CLSID clsid;
    std::memcpy(&clsid, item.payload.data(), sizeof clsid);
    return clsid;
}

LPITEMIDLIST KvMakeVirtualFolderItem(REFCLSID clsid)
{
    return makeItem(ShellItemKind::VirtualFolder, &clsid, sizeof clsid);
}

LPITEMIDLIST KvMakeVolumeItem(std::string_view mountPath)
{
    if (!isValidItem(ShellItemKind::Volume, mountPath))
        return nullptr;
    return makeItem(ShellItemKind::Volume, mountPath.data(), mountPath.size());
}

LPITEMIDLIST KvMakeFileSystemItem(std::string_view name)
{
    if (!KvIsSingleNameComponent(name))
        return nullptr;
    return makeItem(ShellItemKind::FileSystem, name.data(), name.size());
}

bool KvIsSingleNameComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool KvIsValidItemIdList(const void* bytes, std::size_t size, ItemIdListShape shape)
{
    if (!bytes)
        return false;
    const auto* p = static_cast<const BYTE*>(bytes);
    std::size_t at = 0;
    // the position of each item in the absolute order: 0 first, 1 after Computer, 2 after a volume
    int stage = 0;
    bool isClosed = false; // a virtual folder other than Computer ends the list
    while (true) {
        if (size - at < kSizeField)
            return false; // no room for the terminator
        const USHORT cb = itemSize(p + at);
        if (cb == 0)
            return true;
        // Keeps at + cb at most size - 2, so size - at cannot wrap in the next round. With 10
        // bytes, a first item of 8 fits and one of 9 is refused.
        if (cb < kItemHeader || cb > size - at - kSizeField)
            return false; // the item would overrun the bytes or leave no terminator
        const auto kind = ShellItemKind(p[at + 2]);
        const std::string_view payload(reinterpret_cast<const char*>(p + at + kItemHeader), cb - kItemHeader);
        if (kind != ShellItemKind::VirtualFolder && kind != ShellItemKind::Volume && kind != ShellItemKind::FileSystem)
            return false;
        if (!isValidItem(kind, payload))
            return false;
        if (shape == ItemIdListShape::Absolute) {
            // stage stays 0 after such a folder, so without this flag a second virtual folder
            // would be accepted.
            if (isClosed)
                return false;
            if (kind == ShellItemKind::VirtualFolder) {
                if (stage != 0)
                    return false;
                CLSID clsid;
                std::memcpy(&clsid, payload.data(), sizeof clsid);
                if (clsid == CLSID_MyComputer)
                    stage = 1;
                else if (clsid == CLSID_NetworkPlaces || clsid == CLSID_ControlPanel || clsid == CLSID_Printers)
                    isClosed = true;
                else
                    return false;
            } else if (kind == ShellItemKind::Volume) {
                if (stage != 1)
                    return false;
                stage = 2;
            } else if (stage != 2) {
                // File-system entries leave stage at 2, so any number may follow the volume, but
                // none may come directly below Computer.
                return false;
            }
        }
        at += cb;
    }
}

LPITEMIDLIST KvItemIdListFromBytes(const void* bytes, std::size_t size, ItemIdListShape shape)
{
    if (!KvIsValidItemIdList(bytes, size, shape))
        return nullptr;
    return ILClone(static_cast<PCUIDLIST_RELATIVE>(bytes));
}
