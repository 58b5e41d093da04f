// OmnivellPidl: item-id list bytes.
#include "OmnivellPidl.h"

#include <PathRules.h>
#include <Volumes.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::uint16_t itemSize(const std::uint8_t* p)
{
    std::uint16_t cb = 0;
    std::memcpy(&cb, p, sizeof cb);
    return cb;
}

// The bytes of a list held in size bytes (terminator included); 0 when they hold no whole list.
std::size_t listSizeWithin(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint16_t cb = itemSize(bytes + at);
        if (cb == 0)
            return at + 2;
        if (cb < 3 || at + cb > size)
            return 0; // an item must hold its count and its kind, and fit
        at += cb;
    }
    return 0;
}

void appendItem(std::vector<std::uint8_t>& list, std::uint8_t kind, const void* payload, std::size_t size)
{
    const std::uint16_t cb = std::uint16_t(size + 3);
    const std::size_t at = list.size();
    list.resize(at + cb);
    std::memcpy(list.data() + at, &cb, 2);
    list[at + 2] = kind;
    std::memcpy(list.data() + at + 3, payload, size);
}

CPidlHolder holderOf(const std::uint8_t* bytes, std::size_t size)
{
    void* copy = CoTaskMemAlloc(size);
    if (!copy)
        return {};
    std::memcpy(copy, bytes, size);
    return CPidlHolder(static_cast<ITEMIDLIST*>(copy));
}

} // namespace

std::size_t pidlSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(list);
    std::size_t at = 0;
    while (std::uint16_t cb = itemSize(bytes + at))
        at += cb;
    return at + 2;
}

LPCITEMIDLIST nextPidlItem(LPCITEMIDLIST item)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(item);
    return reinterpret_cast<LPCITEMIDLIST>(bytes + itemSize(bytes));
}

LPITEMIDLIST clonePidl(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    return holderOf(reinterpret_cast<const std::uint8_t*>(list), pidlSize(list)).release();
}

void freePidl(CPidlHolder& holder) { holder.reset(); }

CPidlHolder pidlFromBytes(BSTR bytes)
{
    if (!bytes)
        return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
    const std::size_t size = listSizeWithin(data, SysStringByteLen(bytes));
    return size == 0 ? CPidlHolder() : holderOf(data, size);
}

void replacePidl(CPidlHolder& holder, BSTR bytes)
{
    holder.reset();
    holder = pidlFromBytes(bytes);
}

CPidlHolder pidlFromDisplayName(std::string_view displayName)
{
    const std::optional<std::string> path = PathRules::lexicallyNormal(displayName);
    if (!path)
        return {};
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0)
        return {};
    const std::optional<CVolumeInfo> volume = CVolumeTable::defaultTable()->volumeOf(*path);
    if (!volume)
        return {};
    std::vector<std::uint8_t> list;
    appendItem(list, kPidlKindVirtualFolder, &CLSID_MyComputer, sizeof CLSID_MyComputer);
    appendItem(list, kPidlKindVolume, volume->mountPoint.data(), volume->mountPoint.size());
    std::string rest = path->substr(std::min(path->size(), volume->mountPoint.size()));
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start) {
            if (end - start > 0xFFFF - 3)
                return {};
            appendItem(list, kPidlKindEntry, rest.data() + start, end - start);
        }
        start = end + 1;
    }
    list.push_back(0);
    list.push_back(0);
    return holderOf(list.data(), list.size());
}
