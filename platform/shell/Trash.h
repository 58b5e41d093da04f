// Trash: deleting with undo into the freedesktop Trash, and the recycle-bin
// functions over it. Items on the volume of $XDG_DATA_HOME go to
// $XDG_DATA_HOME/Trash; items on other volumes to <mount point>/.Trash-<uid>
// (made 0700 when missing). Each item gets info/<name>.trashinfo (written first,
// O_EXCL, so two deletes never share a name) and is renamed into files/<name>;
// it is never copied, so a trash is always on the item's own volume. Any thread
// for the file work; the confirmation of SHEmptyRecycleBinA on the UI thread.
//
// Choices made here: the .Trash/<uid> folders shared by administrators are not
// used (only .Trash-<uid>); trash folders that are links or not ours are refused,
// also for reading (one another user made is skipped); info entries are read
// only when regular files, never waiting on a FIFO;
// the recycle bin counts the items whose .trashinfo reads and whose file is
// there, and its size is the bytes of those files (links not followed).
#pragma once

#include "FileTree.h"

#include <optional>
#include <string>
#include <string_view>

struct CTrashInfo {
    std::string path;         // the original path, decoded bytes (relative to the trash's volume for .Trash-<uid>)
    std::string deletionDate; // "YYYY-MM-DDThh:mm:ss" as written
};

// Reads a .trashinfo file's text; nullopt when it is not one (no "[Trash Info]"
// group, no Path key, a malformed percent escape, a NUL in the path).
KV_EXPORT std::optional<CTrashInfo> KvParseTrashInfo(std::string_view text);
// The text of a .trashinfo for a path (percent-encoded from its bytes).
KV_EXPORT std::string KvTrashInfoText(const std::string& path, const std::string& deletionDate);

// Moves one item into its trash; the failure names the path that failed.
KV_EXPORT CFileTreeResult KvMoveToTrash(const std::string& path);
// The trash folder an item goes to ("" when none can be had).
KV_EXPORT std::string KvTrashFolderFor(const std::string& path);

struct SHQUERYRBINFO {
    DWORD cbSize;
    LONGLONG i64Size;
    LONGLONG i64NumItems;
};
inline constexpr DWORD SHERB_NOCONFIRMATION = 0x1;
inline constexpr DWORD SHERB_NOPROGRESSUI = 0x2;
inline constexpr DWORD SHERB_NOSOUND = 0x4;

// Counts the trash of the volume of rootPath, or every trash for null/"".
KV_EXPORT HRESULT SHQueryRecycleBinA(LPCSTR rootPath, SHQUERYRBINFO* info);
// Only the number of items SHQueryRecycleBinA counts, without the sizes (which
// walk every trashed folder): cheap enough for a command's state, on a worker.
KV_EXPORT HRESULT KvCountRecycleBinItems(LPCSTR rootPath, LONGLONG* count);
// Empties it, after our confirmation unless SHERB_NOCONFIRMATION; S_OK when
// nothing was in it; the error of the first item that could not be removed.
KV_EXPORT HRESULT SHEmptyRecycleBinA(HWND owner, LPCSTR rootPath, DWORD flags);
