// PathRules: the path grammar of this system: "/" as the one separator,
// trailing separators on folders, byte-exact (case-sensitive) comparisons.
// Pure text functions, no file-system access, safe on any thread. The root of
// a path's volume needs the mount table and lives in Volumes.h (rootPathOf).
#pragma once

#include "KvExport.h"

#include <optional>
#include <string>
#include <string_view>

namespace PathRules {

inline constexpr char kSeparator = '/';

KV_EXPORT bool hasTrailingSeparator(std::string_view path);
// Appends "/" unless the path is empty or already ends with one.
KV_EXPORT void addTrailingSeparator(std::string& path);
// Removes one trailing "/". "/" itself stays: the root must not turn into the
// empty path, which names the drives overview.
KV_EXPORT void removeTrailingSeparator(std::string& path);

// One trailing "/" dropped, then up to and including the last "/" before it;
// empty when there is none ("/home/x/" -> "/home/", "/" -> "", "x" -> "").
KV_EXPORT std::string parentPath(std::string_view path);
// The path itself when it ends with "/", else up to and including the last
// "/"; empty when there is none ("/home/a.txt" -> "/home/").
KV_EXPORT std::string folderOfPath(std::string_view path);
// The folder a file lies in, in the form to open or create it: up to the last
// "/" without it, "/" for an entry of the root; empty when there is none
// ("/home/a.txt" -> "/home", "/a" -> "/", "a" -> "").
KV_EXPORT std::string containingFolder(std::string_view path);
// One trailing "/" dropped, then the part after the last "/"; the whole when
// there is none ("/home/x/" -> "x"). The root "/" answers "/".
KV_EXPORT std::string lastComponent(std::string_view path);
// folder + "/" + name with exactly one separator between them; an empty folder
// gives the name, an empty name the folder.
KV_EXPORT std::string joinPath(std::string_view folder, std::string_view name);

// True when path is folder or lies below it: both get a trailing "/" and the
// folder must be a byte-exact prefix ("/data" is not above "/database").
// False when path is shorter than folder.
KV_EXPORT bool isSubPath(std::string_view folder, std::string_view path);

// Lexical form of an absolute path: "//" and "." folded, ".." takes back one
// component (never above "/"); keeps a trailing "/" when there was one.
// nullopt for a relative or empty path or one holding a NUL.
KV_EXPORT std::optional<std::string> lexicallyNormal(std::string_view path);

} // namespace PathRules
