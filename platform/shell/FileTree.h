// FileTree: the recursive file work of the shell's file operations: removing a
// tree, copying or moving one into a folder, and opening a folder of any path
// length. Never follows a symbolic link (a link is removed or copied itself),
// never enters another mounted volume, holds one folder descriptor per walk
// whatever the depth, and builds no path into a fixed buffer. Any thread.
//
// Choices made here:
// - Removal gives a folder u+rwx before emptying it (a folder without write and
//   search bits blocks unlinking; reading lists it), goes on after a failure and
//   reports the first path that failed; a mount root below is not entered, and
//   so its folder stays (reported as the failing path). KvRemoveTreeRules
//   lets a caller stop at the first failure and keep read-only entries.
// - Copies keep mode and modification time, copy a link as a link, make fifos
//   anew and refuse devices and sockets (ERROR_NOT_SUPPORTED); a mount root
//   below the source is copied as an empty folder and reported, so a move
//   never deletes what it did not copy. A move on one volume is a rename
//   (RENAME_NOREPLACE); across volumes a copy, and the source is deleted only
//   after the whole copy succeeded.
#pragma once

#include "ShellTypes.h"

#include <FileRead.h>

#include <atomic>

#include <string>

struct CFileTreeResult {
    DWORD error = 0;        // Win32 code of the first failure; 0 when all went well
    std::string failedPath; // the first path that failed
    bool isOk() const { return error == 0; }
    void fail(DWORD code, const std::string& path)
    {
        if (!error) {
            error = code;
            failedPath = path;
        }
    }
};

// Opens a folder of any length component by component (links in it are
// followed: they lead to the path, they are not part of a walk). -1 on failure.
KV_EXPORT CUniqueFd KvOpenFolderPath(const std::string& path, int* err = nullptr);

// Where removals differ between callers; the defaults are the file operations'.
struct KvRemoveTreeRules {
    const std::atomic<bool>* cancel = nullptr;
    bool isStoppedByFailure = false; // stop at the first failure instead of going on
    bool isFolderOnly = false;       // anything but a folder (a link to one too) is ERROR_DIRECTORY
    // Leave modes alone: a folder is not opened up, and a file or other entry
    // without the owner's write bit (links have none) stops with ERROR_ACCESS_DENIED.
    bool keepsReadOnly = false;
    DWORD mountRootError = 0; // the code for a folder with another volume mounted; 0: the busy code
};

// `cancel`, when given and set (from another thread), stops the walk between two
// entries with ERROR_CANCELLED; what is done stays done, a partial copy goes.
KV_EXPORT CFileTreeResult KvRemoveTree(const std::string& path, const std::atomic<bool>* cancel = nullptr);
KV_EXPORT CFileTreeResult KvRemoveTree(const std::string& path, const KvRemoveTreeRules& rules);

// Copies `source` into the folder `targetFolder` under `targetName`.
KV_EXPORT CFileTreeResult KvCopyTree(const std::string& source, const std::string& targetFolder,
                                     const std::string& targetName, const std::atomic<bool>* cancel = nullptr);
// Moves `source` into `targetFolder` under `targetName` (see the choices above).
KV_EXPORT CFileTreeResult KvMoveTree(const std::string& source, const std::string& targetFolder,
                                     const std::string& targetName, const std::atomic<bool>* cancel = nullptr);
// A name not yet used in the folder: the name itself, else "stem (2).ext", "stem (3).ext", ...
KV_EXPORT std::string KvUniqueNameIn(const std::string& folder, const std::string& name);
