// TrelliqPidl: the address bar's item-id list toolkit: an owning holder with
// deep copies, the list arithmetic, byte strings both ways (bytes from outside
// are checked, never trusted), binding to folders and two shell look-ups.
// Names are never cut into fixed buffers. Pure functions, UI thread for shell calls.
#pragma once

#include <com/Com.h>
#include <shell/ItemIdList.h>
#include <shell/ShellInterfaces.h>

#include <optional>
#include <string>

// Owns at most one list (shell allocator); copies are deep.
class CTrelliqPidl {
public:
    CTrelliqPidl() = default;
    // A deep copy (empty for null).
    explicit CTrelliqPidl(PCUIDLIST_RELATIVE list);
    // parent's items followed by child's (a copy of the other when one is null).
    CTrelliqPidl(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child);
    CTrelliqPidl(const CTrelliqPidl& other);
    CTrelliqPidl(CTrelliqPidl&& other) noexcept = default;
    CTrelliqPidl& operator=(const CTrelliqPidl& other);
    CTrelliqPidl& operator=(CTrelliqPidl&& other) noexcept = default;
    ~CTrelliqPidl() = default;

    // Nothing when raw is the held list; else frees the held list and copies raw.
    void assign(PCUIDLIST_RELATIVE raw);
    // Frees the held list and takes ownership of list.
    void attach(LPITEMIDLIST list);
    // Gives the list up without freeing it.
    LPITEMIDLIST detach();
    void reset() { m_list.reset(); }

    LPITEMIDLIST get() const { return m_list.get(); }
    explicit operator bool() const { return m_list != nullptr; }
    // A byte string over the list and its terminator; null for an empty holder.
    BSTR toBytes() const;

private:
    CPidl m_list;
};

// Reading an item-id byte string that comes from outside (the host, a caller
// of NavigateToPidl): E_FAIL for a null or empty string; E_INVALIDARG unless
// every item's size lies within the string, a terminator is there and the list
// has our namespace's shape; else S_OK and a copy of the list in *list (bytes
// after the terminator are ignored).
HRESULT trelliqPidlFromBytes(BSTR bytes, CTrelliqPidl* list);

// Number of items (0 for null or the empty list).
UINT trelliqPidlCount(PCUIDLIST_RELATIVE list);
// The last item (the list itself when it has none); null for null.
LPITEMIDLIST trelliqPidlLast(PCUIDLIST_RELATIVE list);
// Sum of the item counts plus the terminator; 0 for null.
UINT trelliqPidlSize(PCUIDLIST_RELATIVE list);
// New lists (the caller frees them): the first item only; the whole list;
// a then b (a clone of the other when one is null).
LPITEMIDLIST trelliqPidlCloneFirst(PCUIDLIST_RELATIVE list);
LPITEMIDLIST trelliqPidlClone(PCUIDLIST_RELATIVE list);
LPITEMIDLIST trelliqPidlCombine(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b);
// A copy of the list cut after the item `item` points at (an item inside list).
CTrelliqPidl trelliqPidlCutAfter(PCUIDLIST_RELATIVE list, PCUIDLIST_RELATIVE item);
// A byte string over a whole list; null for null.
BSTR trelliqPidlToBytes(PCUIDLIST_RELATIVE list);

// E_FAIL for a null folder or list; the parent itself for an empty list, else
// its BindToObject(list).
HRESULT trelliqBindFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder);
HRESULT trelliqBindFromDesktop(PCUIDLIST_RELATIVE list, IShellFolder** folder);
// The folder's display name of an item, whole; nullopt when the folder gives none.
std::optional<std::string> trelliqDisplayName(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags);
// UTF-8 (as the shell layer's names are) to UTF-16, losslessly.
std::u16string trelliqUtf16(const std::string& text);

// The index of an absolute list's icon in the system small-icon list; -1 when none.
int trelliqSmallIconIndex(PCIDLIST_ABSOLUTE list);
// The menus' icon id of an absolute list (kTrelliqSystemIconBase + its small-icon index).
UINT trelliqIconId(PCIDLIST_ABSOLUTE list);
// 0 when the item (the parent itself for an empty one) is a printers,
// folder-shortcut or file-system folder, 1 for any other class, E_FAIL when it
// cannot be bound or asked for its class.
HRESULT trelliqIsRealFolder(IShellFolder* parent, PCUITEMID_CHILD item);
