// What an absolute list of our namespace stands for, read once; shared by the
// modules of the shell layer only.
#pragma once

#include "ItemIdList.h"

#include <Volumes.h>

#include <optional>
#include <string>

struct CResolvedItem {
    enum class Kind { Desktop, Virtual, Volume, Entry };
    Kind kind = Kind::Desktop;
    CLSID clsid = CLSID_NULL; // Virtual: the folder (Computer included)
    std::string mount;        // Volume, Entry: the volume's mount path
    std::string path;         // Volume: its root path with "/"; Entry: the full path
    std::string name;         // Entry: the last component
};

std::optional<CResolvedItem> kvResolveItem(PCIDLIST_ABSOLUTE pidl);
// The volume of a mount path as the table has it now; nullopt when it is no longer mounted.
std::optional<CVolumeInfo> kvMountedVolume(const std::string& mount);
// The friendly name of a virtual folder.
std::string kvVirtualFolderName(REFCLSID clsid);
