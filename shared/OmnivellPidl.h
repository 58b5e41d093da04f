// OmnivellPidl: item-id lists as the framework libraries carry them: size,
// next item, copies and an owning holder over the shell allocator
// (CoTaskMemAlloc), and pidlFromDisplayName of the main program. Compiled into
// each library that uses them; any thread.
//
// Layout here: items "[u16 cb][u8 kind][payload]" ended by a 2-byte zero; a
// path parses to the Computer folder (kind 0x1F, its CLSID), its volume (kind
// 0x2F, the mount path) and one entry per remaining component (kind 0x31, the
// raw name bytes). The desktop is the empty list. Only existing paths parse.
#pragma once

#include <com/Com.h>

#include <cstdint>
#include <memory>
#include <string_view>

struct ITEMIDLIST; // opaque: a list is handled as bytes
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr std::uint8_t kPidlKindVirtualFolder = 0x1F;
inline constexpr std::uint8_t kPidlKindVolume = 0x2F;
inline constexpr std::uint8_t kPidlKindEntry = 0x31;
inline constexpr CLSID CLSID_MyComputer = KvGuid("{20D04FE0-3AEA-1069-A2D8-08002B30309D}");

struct PidlFree {
    void operator()(ITEMIDLIST* list) const noexcept { CoTaskMemFree(list); }
};
// The owning holder: frees its list with the shell allocator.
using CPidlHolder = std::unique_ptr<ITEMIDLIST, PidlFree>;

// Bytes of the list, terminator included; 0 for a null list.
std::size_t pidlSize(LPCITEMIDLIST list);
// The item after this one (its address plus its byte count).
LPCITEMIDLIST nextPidlItem(LPCITEMIDLIST item);
// A copy made with the shell allocator; null for a null list or when out of memory.
LPITEMIDLIST clonePidl(LPCITEMIDLIST list);
void freePidl(CPidlHolder& holder);
// Frees the held list, then holds a copy of the list in the string's bytes
// (nothing when the string is null or holds no whole list).
void replacePidl(CPidlHolder& holder, BSTR bytes);
// A holder of a copy of the list in the string's bytes, or empty.
CPidlHolder pidlFromBytes(BSTR bytes);
// The absolute list of an existing path; empty when the name does not parse.
CPidlHolder pidlFromDisplayName(std::string_view displayName);
