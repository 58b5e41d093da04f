// KnownFolders: where the Windows special folders are on Linux (XDG folders,
// the program's own folder, a library's folder) and the per-user runtime
// folder for lock files and sockets. The environment is read at every call, so
// tests can point HOME, XDG_* and TMPDIR elsewhere. Any thread.
// Paths come without a trailing "/". XDG variables that are empty or relative
// are ignored, as the XDG base directory rules say.
#pragma once

#include "KvExport.h"

#include <optional>
#include <string>

enum class KnownFolder {
    LocalAppData,   // $XDG_DATA_HOME, else ~/.local/share
    RoamingAppData, // $XDG_CONFIG_HOME, else ~/.config
    CommonAppData,  // $KORVANE_COMMON_DATA, else the local application data
    Temp,           // $TMPDIR, else /tmp
    Program,        // folder of /proc/self/exe
    Documents,      // the XDG user folders, through QStandardPaths
    Pictures,
    Music,
    Desktop,
    StartMenuPrograms, // local application data + "/applications"
    Startup,           // roaming application data + "/autostart"
};

// The folder's path; empty when it cannot be found (last error set). Nothing is created.
KV_EXPORT std::string knownFolderPath(KnownFolder folder);

// The home folder: $HOME, else the password database.
KV_EXPORT std::string homeFolder();

// The real folder of the shared library (or program) holding `address`:
// dladdr, then realpath. Empty when the address is in no loaded object.
KV_EXPORT std::string libraryFolderOf(const void* address);

// The per-user runtime folder: $XDG_RUNTIME_DIR/Korvane when XDG_RUNTIME_DIR
// names an existing folder, else /tmp/korvane-<uid>; created with mode 0700.
// Refused (nullopt, last error ERROR_ACCESS_DENIED) when it is a link, not a
// folder, not owned by us or open to group or others: others must not be able
// to plant locks or sockets in it.
KV_EXPORT std::optional<std::string> runtimeFolder();
