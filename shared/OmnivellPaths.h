// OmnivellPaths: the path and folder helpers the framework libraries carry
// (AppendPath of the main program, and the folder chain, tree removal,
// special and product folders). Compiled into each library that uses them;
// no state; any thread.
//
// Choices for this system:
// - Paths are "/" paths of any length: nothing is cut to 259 characters. A
//   result longer than the system takes (PATH_MAX) is refused with error 206.
// - Comparisons and canonical forms are byte-exact: no lower-casing (names
//   are case-sensitive here), and "\" is an ordinary character of a name.
// - The removal of a tree is the shell layer's walk (KvRemoveTree): every
//   folder is opened relative to its parent with O_NOFOLLOW, so a symbolic
//   link is removed as itself and never followed, and it does not enter a
//   folder where another volume is mounted, a bind mount of the same one
//   included (it fails there with error 17, ERROR_NOT_SAME_DEVICE).
// - Special folders are the XDG folders (see GetShellFolderPath); a request
//   for the default user's folder gets the current user's (there is no
//   default-user profile to write into).
#pragma once

#include <CString.h>
#include <WinTypes.h>
#include <com/Com.h>
#include <shell/ShellTypes.h>

#include <string>

// CSIDL values the helpers map beside the shell layer's own.
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// Appends part to path with exactly one "/" between them (one leading "/" of
// part is skipped). False, with path unchanged and last error 206, when the
// result would be longer than the system takes.
bool AppendPath(std::string& path, std::string_view part);
// Adds a trailing "/" when missing (an empty path stays empty).
void AppendSeparator(std::string& path);
// Removes the last "/" and what follows; the root "/" and "/name" keep "/".
void StripFileName(std::string& path);
// The name part: after the last "/" that is not the final character ("/a/b/"
// gives "b/", as a folder given with its separator keeps it).
std::string PathFileName(std::string_view path);
// Whether prefix is path itself or a folder above it, by whole components.
bool IsPathPrefix(std::string_view prefix, std::string_view path);
// "." and ".." resolved and "//" folded, lexically; a trailing "/" is kept;
// ".." never climbs above "/" (or above the start of a relative path).
std::string CanonicalizePath(std::string_view path);

// True when path names a regular file (links followed); false for an empty
// or over-long path, which stat refuses.
bool IsRegularFile(const std::string& path);

// The special folder of csidl, created when missing; E_INVALIDARG for a
// folder this system does not map, the creation error as an HRESULT.
HRESULT GetShellFolderPath(int csidl, std::string& path, bool defaultUser);
// The same as a new string at *out (E_POINTER for a null out).
HRESULT GetShellFolderBstr(int csidl, BSTR* out, bool defaultUser);
// The special folder + "/Korvane" (+ "/" + subFolder), each level made with
// mode 0700; the path at *out.
HRESULT GetProductDataFolder(int csidl, const OLECHAR* subFolder, BSTR* out, bool defaultUser);
// The same below "/Omnivell": the framework's own data and logs.
HRESULT GetFrameworkDataFolder(int csidl, const OLECHAR* subFolder, BSTR* out, bool defaultUser);

// Gives the owner the write bit again; the error as ReportWin32Error gives it.
HRESULT ClearReadOnlyAttribute(const std::string& path);
// Creates every missing folder of path; on failure the path is cut at the
// part that failed and the error (ReportWin32Error) is returned.
HRESULT CreateDirectoryTree(std::string& path);
// CreateDirectoryTree on a copy.
HRESULT EnsureDirectoryExists(const std::string& path);
// Removes the folder and everything below it. With clearReadOnly, read-only
// files and folders are made writable first; without it a read-only file
// stops the removal with ERROR_ACCESS_DENIED and the rest stays.
HRESULT DeleteDirectoryTree(const std::string& path, bool clearReadOnly);
