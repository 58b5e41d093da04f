// OmnivellPidl: item-id lists as the framework libraries carry them: size,
// next item, copies and an owning holder over the shell allocator, lists from
// item-id byte strings, and pidlFromDisplayName of the main program. Compiled
// into each library that uses them, over the platform's shell layer (its list
// layout and its parse of a path); any thread.
#pragma once

#include <shell/ItemIdList.h>

#include <com/Com.h>

#include <string_view>

// The owning holder: frees its list with the shell allocator.
using CPidlHolder = CPidl;

// Bytes of the list, terminator included; 0 for a null list.
std::size_t pidlSize(PCUIDLIST_RELATIVE list);
// The item after this one (its address plus its byte count).
LPITEMIDLIST nextPidlItem(PCUIDLIST_RELATIVE item);
// A copy made with the shell allocator; null for a null list or when out of memory.
LPITEMIDLIST clonePidl(PCUIDLIST_RELATIVE list);
void freePidl(CPidlHolder& holder);
// A holder of a copy of the absolute list in an item-id byte string; empty for
// a null string or bytes that hold no valid list (bytes come from outside).
CPidlHolder pidlFromBytes(BSTR bytes);
// Frees the held list, then holds pidlFromBytes(bytes).
void replacePidl(CPidlHolder& holder, BSTR bytes);
// The absolute list of an existing path; empty when the name does not parse.
CPidlHolder pidlFromDisplayName(std::string_view displayName);
