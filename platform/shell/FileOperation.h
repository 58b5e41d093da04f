// FileOperation: SHFileOperationA, the shell's file operation: delete (with undo
// into the Trash, or permanently after our own confirmation), copy, move and
// rename, over FileTree and Trash. Called on the user-interface thread (it may
// ask and report); the file work itself runs on a worker thread while the UI
// thread keeps painting and, when the work takes a while, shows a modal
// progress dialog whose Cancel stops it between two entries (ERROR_CANCELLED,
// fAnyOperationsAborted; done stays done, a half copy goes).
//
// Choices made here:
// - pFrom and pTo are lists of UTF-8 paths, each ended by a NUL, the list by a
//   second NUL; no length limit. Paths must be absolute.
// - A mount point (a volume's root, or "/") is never deleted, moved or renamed
//   (ERROR_ACCESS_DENIED): its display name is no path, and its removal would
//   empty the whole volume.
// - Permanent delete asks first unless FOF_NOCONFIRMATION; a refusal changes
//   nothing, sets fAnyOperationsAborted and answers ERROR_CANCELLED. Deleting
//   with undo moves into the Trash without asking (it can be undone).
// - Copy and move take one target folder (pTo); with FOF_RENAMEONCOLLISION an
//   existing name gets a free "name (2)" form, otherwise an existing name is
//   refused (ERROR_ALREADY_EXISTS): nothing is overwritten.
// - A failure is reported (unless FOF_NOERRORUI or FOF_SILENT) through the
//   message-box service naming the first path that failed, and answered as its
//   Win32 code; what succeeded before stays done.
// - What changed is announced on the notification bus (ChangeNotify.h).
#pragma once

#include "ShellTypes.h"

#include <string>
#include <vector>

inline constexpr UINT FO_MOVE = 0x1;
inline constexpr UINT FO_COPY = 0x2;
inline constexpr UINT FO_DELETE = 0x3;
inline constexpr UINT FO_RENAME = 0x4;
typedef WORD FILEOP_FLAGS;
inline constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x1;
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x4;
inline constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x8;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;
inline constexpr FILEOP_FLAGS FOF_FILESONLY = 0x80;
inline constexpr FILEOP_FLAGS FOF_SIMPLEPROGRESS = 0x100;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x200;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    void* hNameMappings;
    LPCSTR lpszProgressTitle;
};

// 0 on success, else the Win32 code of the first failure.
KV_EXPORT int SHFileOperationA(SHFILEOPSTRUCTA* operation);

// The double-NUL list of these paths, for pFrom/pTo.
KV_EXPORT std::string KvPathList(const std::vector<std::string>& paths);
// The paths of a double-NUL list.
KV_EXPORT std::vector<std::string> KvPathsOfList(LPCSTR list);
