// CFolderChangeFlag: whether anything in a few folders (the folders of
// $PATH, a configuration file's folder) may have changed since they were
// first watched, answered from the kernel's inotify queue without a look at
// the file system. For answers that are costly to find and seldom change,
// such as whether a program is installed: the owner finds them again only
// once the flag is up.
//
// Rules:
// - A watched folder reports entries coming, going, being renamed, changing
//   their attributes (an executable bit) or finishing a write, and its own
//   removal or renaming. A folder that does not exist (yet) is watched through
//   its nearest existing parent for entries coming, going and renamed, so its
//   creation raises the flag too.
// - Any event raises the flag, and so does a full queue; it stays up until
//   reset(). Where inotify or a watch cannot be had the flag stays up: an
//   owner then finds its answers every time, as it would without the flag.
// - One owner uses it from one thread at a time (the owner locks); one
//   inotify descriptor (O_CLOEXEC, non-blocking) lives with it.
#pragma once

#include "FileRead.h"
#include "KvExport.h"

#include <string>

class KV_EXPORT CFolderChangeFlag {
public:
    CFolderChangeFlag() = default;
    CFolderChangeFlag(const CFolderChangeFlag&) = delete; // owns its descriptor
    CFolderChangeFlag& operator=(const CFolderChangeFlag&) = delete;

    // Lets go of every watch and starts again with the flag down; false (the
    // flag up) when no inotify instance can be had.
    bool reset();
    // Watches folder from now on (absolute, or relative to the working folder
    // as it is now); false, and the flag up, when no watch could be set.
    bool watch(const std::string& folder);
    // Whether a watched folder may have changed since reset(). Takes in the
    // queued events (one read, no wait).
    bool isRaised();

private:
    CUniqueFd m_inotify;
    bool m_isRaised = true;
};
