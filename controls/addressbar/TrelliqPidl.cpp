// TrelliqPidl: list arithmetic over ItemIdList.h, folders over ShellFolder.h,
// icons over FileInfo.h.
#include "TrelliqPidl.h"

#include "TrelliqInterfaces.h"

#include <shell/FileInfo.h>
#include <shell/ShellBind.h>
#include <shell/ShellFolder.h>
#include <shell/StrRet.h>
#include <shell/SystemImageList.h>

#include <cstring>

// Keeps item-id lists in a holder that owns its memory, and cuts, checks, binds and looks up such
// lists for the address bar. Copying a holder clones the list, while attach and detach move
// ownership of a raw pointer in and out without a copy. Bytes from outside enter through
// trelliqPidlFromBytes, which attaches a list only after it passed the shape check. The free
// functions returning a raw list leave freeing it to the caller, whereas those returning a holder
// do not.
CTrelliqPidl::CTrelliqPidl(PCUIDLIST_RELATIVE list) : m_list(list ? ILClone(list) : nullptr) {}

// The combined list is newly allocated, so the holder owns it and neither parent nor child is
// taken over.
CTrelliqPidl::CTrelliqPidl(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child)
    : m_list(trelliqPidlCombine(parent, child))
{
}

CTrelliqPidl::CTrelliqPidl(const CTrelliqPidl& other) : CTrelliqPidl(other.get()) {}

CTrelliqPidl& CTrelliqPidl::operator=(const CTrelliqPidl& other)
{
    // Assigning a holder to itself keeps the list, so pointers into it stay valid.
    if (this != &other)
        m_list.reset(other.m_list ? ILClone(other.get()) : nullptr);
    return *this;
}

void CTrelliqPidl::assign(PCUIDLIST_RELATIVE raw)
{
    if (raw == m_list.get())
        return;
    // The clone is made before reset frees the old list, so raw may point at an item inside the
    // held list.
    m_list.reset(raw ? ILClone(raw) : nullptr);
}

void CTrelliqPidl::attach(LPITEMIDLIST list) { m_list.reset(list); }

LPITEMIDLIST CTrelliqPidl::detach() { return m_list.release(); }

BSTR CTrelliqPidl::toBytes() const { return trelliqPidlToBytes(m_list.get()); }

HRESULT trelliqPidlFromBytes(BSTR bytes, CTrelliqPidl* list)
{
    if (!list)
        return E_POINTER;
    // Emptied before the checks, so after a failure the caller finds an empty holder and not the
    // previous list.
    list->reset();
    // The length is taken in bytes, because the string carries binary data and may have an odd
    // size.
    const UINT size = bytes ? SysStringByteLen(bytes) : 0;
    if (size == 0)
        return E_FAIL;
    // every item inside the bytes, a terminator, our namespace's shape: else refused
    LPITEMIDLIST copy = KvItemIdListFromBytes(bytes, size, ItemIdListShape::Absolute);
    if (!copy)
        return E_INVALIDARG;
    list->attach(copy);
    return S_OK;
}

UINT trelliqPidlCount(PCUIDLIST_RELATIVE list) { return KvILCount(list); }

LPITEMIDLIST trelliqPidlLast(PCUIDLIST_RELATIVE list) { return ILFindLastID(list); }

UINT trelliqPidlSize(PCUIDLIST_RELATIVE list) { return ILGetSize(list); }

LPITEMIDLIST trelliqPidlCloneFirst(PCUIDLIST_RELATIVE list) { return ILCloneFirst(list); }

LPITEMIDLIST trelliqPidlClone(PCUIDLIST_RELATIVE list) { return list ? ILClone(list) : nullptr; }

LPITEMIDLIST trelliqPidlCombine(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) { return ILCombine(a, b); }

CTrelliqPidl trelliqPidlCutAfter(PCUIDLIST_RELATIVE list, PCUIDLIST_RELATIVE item)
{
    if (!list || !item)
        return {};
    const auto* start = reinterpret_cast<const BYTE*>(list);
    const auto* at = reinterpret_cast<const BYTE*>(item);
    const UINT total = ILGetSize(list);
    // The item is found by address, not by content: an equal item from another list lies outside
    // this range and gives an empty holder.
    if (at < start || at >= start + total)
        return {};
    const std::size_t offset = std::size_t(at - start);
    WORD cb = 0;
    // Items have arbitrary byte sizes, so one may start at an odd address; memcpy reads its size
    // without needing alignment.
    std::memcpy(&cb, at, sizeof(cb));
    // an item past the terminator, or the terminator itself, keeps the whole list
    const std::size_t keep = cb == 0 ? offset : offset + cb;
    // With items of 6 and 8 bytes the total is 16. Cutting after the first keeps 6 and allocates
    // 8; cutting after the second keeps 14, and 14 + 2 just reaches the total, so the copy below
    // still handles it.
    if (keep + 2 > total)
        return CTrelliqPidl(list);
    // Comes from the COM task allocator because the holder that takes it over frees it as a shell
    // list. The two extra bytes are the zero size that ends a list.
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(keep + 2));
    if (!copy)
        return {};
    std::memcpy(copy, start, keep);
    copy[keep] = 0;
    copy[keep + 1] = 0;
    CTrelliqPidl result;
    result.attach(reinterpret_cast<LPITEMIDLIST>(copy));
    return result;
}

BSTR trelliqPidlToBytes(PCUIDLIST_RELATIVE list)
{
    return KvPidlToBytes(list);
}

HRESULT trelliqBindFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder)
{
    return KvBindFolder(parent, list, folder);
}

HRESULT trelliqBindFromDesktop(PCUIDLIST_RELATIVE list, IShellFolder** folder)
{
    return KvBindFromDesktop(list, folder);
}

std::optional<std::string> trelliqDisplayName(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags)
{
    return KvDisplayNameOf(folder, item, flags);
}

std::u16string trelliqUtf16(const std::string& text)
{
    const CComBSTR wide(text);
    // Copies the text out, since the view ends with the local string it points into.
    return std::u16string(wide.view());
}

int trelliqSmallIconIndex(PCIDLIST_ABSOLUTE list)
{
    if (!list)
        return -1;
    SHFILEINFOA info{};
    // SHGFI_PIDL makes the call read its first argument as an item-id list instead of a path,
    // which is why the pointer is cast to a string type.
    if (!SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof(info),
                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_PIDL))
        return -1;
    return info.iIcon;
}

UINT trelliqIconId(PCIDLIST_ABSOLUTE list)
{
    const int index = trelliqSmallIconIndex(list);
    // A failed look-up gives the folder icon. Without this test, -1 would wrap to an id just below
    // the system range; index 7 gives 120007.
    return kTrelliqSystemIconBase + UINT(index < 0 ? kIconIndexFolder : index);
}

// Both 0 and 1 are success codes, so SUCCEEDED cannot tell them apart and callers have to compare
// the value itself.
HRESULT trelliqIsRealFolder(IShellFolder* parent, PCUITEMID_CHILD item)
{
    CComPtr<IShellFolder> bound;
    if (!parent || !item || FAILED(trelliqBindFolder(parent, item, &bound)) || !bound)
        return E_FAIL;
    // The class is asked of the bound folder, not read from the item's bytes, so a folder that
    // does not offer IPersist ends in E_FAIL.
    CComQIPtr<IPersist> persist(bound);
    CLSID clsid{};
    if (!persist || FAILED(persist->GetClassID(&clsid)))
        return E_FAIL;
    if (clsid == CLSID_Printers || clsid == CLSID_FolderShortcut || clsid == CLSID_ShellFSFolder)
        return 0;
    return 1;
}
