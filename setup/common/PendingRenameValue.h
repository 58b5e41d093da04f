// PendingRenameValue: the machine hive's deferred file operations as bytes:
// the value "PendingFileRenameOperations" (REG_MULTI_SZ) of the key HKLM
// "SYSTEM\CurrentControlSet\Control\Session Manager". The plug-in checks the
// install folder against it, the host carries it out at its start.
//
// The value is a list of zero-terminated strings taken two at a time: a
// source, then its target ("" for a delete). A target may start with "!" (it
// may be replaced), and any string then with the Windows form "\??\". A last
// string without its NUL still counts, and a source without a target string
// is a delete (the registry reads a final NUL as the last string's end or the
// list's end alike). A pair of empty strings, or an empty string alone at the
// end, is padding. Pure text functions over the caller's bytes; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pending_renames {

inline constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kValueName = "PendingFileRenameOperations";

// One pair as stored (prefixes included); views into the value's bytes.
struct Operation {
    std::string_view source;
    std::string_view target; // "" for a delete
    bool operator==(const Operation&) const = default;
};

// Every string of the value, empty ones included.
std::vector<std::string_view> strings(std::string_view value);
// The value's pairs in order, padding left out.
std::vector<Operation> operations(std::string_view value);
// The bytes of a value holding these pairs, the list's closing NUL included.
std::string valueOf(const std::vector<Operation>& operations);

// The path of one string without its "!" and "\??\" prefixes and one trailing "/".
std::string normalise(std::string_view entry);
// Whether a target string allows an existing entry to be replaced ("!").
bool isReplaceAllowed(std::string_view target);

} // namespace pending_renames
