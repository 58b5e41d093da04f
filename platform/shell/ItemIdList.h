// ItemIdList: shell item identifier lists in our layout and the list arithmetic
// the callers use (ILClone, ILCombine, ILFindLastID, ILIsEqual, ...), the shell
// allocator, and the checked reading of list bytes that come from outside.
//
// Layout: items of [u16 cb][u8 kind][payload], then a 2-byte zero. Kinds:
// - VirtualFolder: payload the 16 bytes of the folder's CLSID (Computer,
//   Network, Control Panel, Printers);
// - Volume: payload the volume's mount path ("/", "/home"), below Computer;
// - FileSystem: payload the entry's raw name bytes (no "/", no NUL, not "."/"..").
// The desktop is the empty list; a path is Computer + its volume + the remaining
// components (ShellPaths.h). Equality is byte-exact. Lists live in task memory
// (CoTaskMemAlloc = the shell allocator); ILFree frees them. Pure functions, any thread.
#pragma once

#include "ShellTypes.h"

#include <com/ComMemory.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class ShellItemKind : BYTE {
    VirtualFolder = 0x1F,
    Volume = 0x2F,
    FileSystem = 0x31,
};

// The virtual folders of our namespace (the printers id and the file-system
// folder id are the shell's own; the others name our folders the same way).
inline constexpr CLSID CLSID_ShellDesktop = KvGuid("{00021400-0000-0000-C000-000000000046}");
inline constexpr CLSID CLSID_MyComputer = KvGuid("{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
inline constexpr CLSID CLSID_NetworkPlaces = KvGuid("{208D2C60-3AEA-1069-A2D7-08002B30309D}");
inline constexpr CLSID CLSID_ControlPanel = KvGuid("{21EC2020-3AEA-1069-A2DD-08002B30309D}");
inline constexpr CLSID CLSID_Printers = KvGuid("{2227A280-3AEA-1069-A2DE-08002B30309D}");
inline constexpr CLSID CLSID_ShellFSFolder = KvGuid("{F3364BA0-65B9-11CE-A9BA-00AA004AE837}");
inline constexpr CLSID CLSID_FolderShortcut = KvGuid("{0AFACED1-E828-11D1-9187-B532F1E9575D}");

// The shell's task allocator: the COM layer's one IMalloc (not counted).
KV_EXPORT HRESULT SHGetMalloc(IMalloc** malloc);

// Size in bytes including the terminator; 0 for null.
KV_EXPORT UINT ILGetSize(PCUIDLIST_RELATIVE pidl);
// The item after this one; null when this is the terminator or pidl is null.
KV_EXPORT LPITEMIDLIST ILGetNext(PCUIDLIST_RELATIVE pidl);
// True for null and for the empty list.
KV_EXPORT BOOL ILIsEmpty(PCUIDLIST_RELATIVE pidl);
// Number of items; 0 for null or empty.
KV_EXPORT UINT KvILCount(PCUIDLIST_RELATIVE pidl);
// A new copy; null for null (or when memory runs out).
KV_EXPORT LPITEMIDLIST ILClone(PCUIDLIST_RELATIVE pidl);
// A new list of the first item only; an empty list for an empty one; null for null.
KV_EXPORT LPITEMIDLIST ILCloneFirst(PCUIDLIST_RELATIVE pidl);
// The items of a, then those of b. One of them null: a copy of the other; both null: null.
KV_EXPORT LPITEMIDLIST ILCombine(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b);
// Points at the last item inside the list (its terminator when it is empty); null for null.
KV_EXPORT LPITEMIDLIST ILFindLastID(PCUIDLIST_RELATIVE pidl);
// Cuts the last item off in place; FALSE when there is none.
KV_EXPORT BOOL ILRemoveLastID(LPITEMIDLIST pidl);
// Byte-exact equality of two lists; two nulls are equal, null and a list are not.
KV_EXPORT BOOL ILIsEqual(PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b);
// True when parent's items begin child (immediate: child has exactly one more item).
KV_EXPORT BOOL ILIsParent(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child, BOOL immediate);
// The part of child below parent (a pointer into child); null when parent is not above it.
KV_EXPORT LPITEMIDLIST ILFindChild(PCUIDLIST_RELATIVE parent, PCUIDLIST_RELATIVE child);
KV_EXPORT void ILFree(LPITEMIDLIST pidl);

// Owns one list.
struct CPidlFree {
    void operator()(ITEMIDLIST* pidl) const noexcept { ILFree(pidl); }
};
using CPidl = std::unique_ptr<ITEMIDLIST, CPidlFree>;

// One item read from a list: its kind and payload (a view into the list).
struct CShellItemView {
    ShellItemKind kind = ShellItemKind::FileSystem;
    std::string_view payload;
};
// The first item of the list; nullopt for an empty list or an item we cannot read.
KV_EXPORT std::optional<CShellItemView> KvReadItem(PCUIDLIST_RELATIVE pidl);
// The CLSID of a virtual folder item.
KV_EXPORT std::optional<CLSID> KvItemClsid(const CShellItemView& item);

// One-item lists (task memory); null for a payload that does not fit an item
// or a name that is no single component.
KV_EXPORT LPITEMIDLIST KvMakeVirtualFolderItem(REFCLSID clsid);
KV_EXPORT LPITEMIDLIST KvMakeVolumeItem(std::string_view mountPath);
KV_EXPORT LPITEMIDLIST KvMakeFileSystemItem(std::string_view name);

// True for a single name component: not empty, no "/", no NUL, not "." or "..".
KV_EXPORT bool KvIsSingleNameComponent(std::string_view name);

// Reading list bytes from outside (a drop, a BSTR, a property): every item's size
// inside the bytes, a terminator, and every item well formed for its kind. An
// absolute list must also be in our namespace's order: empty, one virtual
// folder, or Computer, optionally a volume, then file-system entries.
enum class ItemIdListShape { Relative, Absolute };
KV_EXPORT bool KvIsValidItemIdList(const void* bytes, std::size_t size, ItemIdListShape shape);
// A copy in task memory of a valid list (trailing bytes after the terminator
// are ignored); null for an invalid one.
KV_EXPORT LPITEMIDLIST KvItemIdListFromBytes(const void* bytes, std::size_t size, ItemIdListShape shape);
