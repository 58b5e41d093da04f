// AtomicFile: writing a file that must not be lost (configuration, cache,
// registry hives, text for scripts): temporary file beside it, fsync, rename.
// A failure leaves the old file untouched and no temporary file behind, and
// sets the Win32 last error. Any thread; callers serialise writers of one file.
//
// Leftovers of killed writers: the temporary of "<folder>/<name>" is
// "<folder>/.<name>.XXXXXX" (mkostemp: six letters or digits), and its writer
// holds an exclusive flock on it from just after creating it until the rename
// is done. Before it creates its own, a writer removes every temporary of the
// same file that no one holds locked: a regular file (not a link), of the
// writer's own user, with one link, named exactly that way. The lock is what
// makes this safe against a live writer in another process or thread (flock
// conflicts between separate opens): a writer whose temporary was removed in
// the moment between creating and locking it notices (it is unlinked, or its
// name names another file) and starts over with a new one; a remover unlinks
// only while it holds the lock and only when the name still names the file it
// locked. The descriptor that carries the lock stays open across the rename,
// because the lock ends with the last close. A process that dies loses its
// locks, so its temporary goes with the next write of that file. Only that
// file's temporaries are touched, never those of other names in the folder.
// (On NFS, flock is emulated by whole-file POSIX locks, which do not conflict
// within one process: there the callers' rule of one writer per file holds.)
#pragma once

#include "KvExport.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

enum class AtomicMode {
    DataFile, // our own data: a new file gets mode 0600
    UserFile, // a file for the user or others: a new file gets 0666 minus the umask
};

// Replaces the contents of `path` with `bytes`. An existing file keeps its
// permission bits in both modes (owner and group become the writer's, as for
// any new file; set-id bits are dropped, as a write would drop them). A symbolic link at `path` (or a chain of them, also a
// dangling one) is followed first, so the target is replaced and the link stays.
KV_EXPORT bool writeFileAtomically(const std::string& path, std::string_view bytes, AtomicMode mode = AtomicMode::DataFile);

// The same for contents written in pieces (the scan cache streams its file):
// `writer` fills the temporary file through its descriptor and answers false to
// give up (a cancel or an error), which leaves the old file as it was.
using AtomicWriter = std::function<bool(int fd)>;
KV_EXPORT bool writeFileAtomicallyWith(const std::string& path, const AtomicWriter& writer,
                                       AtomicMode mode = AtomicMode::DataFile);

// The file `path` names once symbolic links at its last component are followed
// (the path itself when it is no link or does not exist yet); nullopt, with the
// last error set, on a link loop or an unreadable link.
KV_EXPORT std::optional<std::string> resolveFileLinks(const std::string& path);

// Creates `path` and any missing parent folders with `mode` (0700 for our data
// and logs); folders that exist are left as they are. True when `path` is a
// folder afterwards; otherwise the last error is set.
KV_EXPORT bool makeDataFolder(const std::string& path, mode_t mode = 0700);
