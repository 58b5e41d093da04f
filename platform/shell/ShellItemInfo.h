// ShellItemInfo: what the shell says about one item of our namespace, given its
// absolute list: display names, attributes (SFGAO_ from statx, write access and
// the volume), type names (MIME descriptions) and system image list indexes.
// Shared by the folders, SHGetFileInfoA and the context menu. User-interface
// thread for icons and type names (theme and MIME lookups); the rest any thread.
//
// Choices made here:
// - Names: a file-system entry shows its own name (bytes, shown losslessly); a
//   volume its display name ("<label> (<mount point>)" or the mount point); the
//   virtual folders "Desktop", "Computer", "Network", "Control Panel", "Printers".
//   SHGDN_FORPARSING gives the path (a volume with its trailing "/"), or with
//   SHGDN_INFOLDER the name within the folder (a volume's mount path); a virtual
//   folder's parsing name is "::{CLSID}", with SHGDN_FORADDRESSBAR its plain name.
// - Attributes: folders (directories and links to them) are SFGAO_FOLDER |
//   SFGAO_FILESYSANCESTOR, others SFGAO_STREAM; all entries SFGAO_FILESYSTEM |
//   SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET; SFGAO_CANMOVE |
//   SFGAO_CANRENAME | SFGAO_CANDELETE when the containing folder is writable and
//   searchable for us (and, when it is sticky, the entry or folder is ours), the
//   volume is writable and the entry is no mount root; SFGAO_DROPTARGET for
//   writable folders; SFGAO_READONLY when the owner has no write bit or the
//   volume is read-only; SFGAO_HIDDEN for dot names; SFGAO_LINK for symbolic
//   links; SFGAO_HASSUBFOLDER (only when asked: it reads the folder) when a
//   sub-folder is there, always on network volumes. Volumes never touch their
//   media: SFGAO_HASSUBFOLDER always, SFGAO_REMOVABLE for removable, optical and
//   floppy drives. SFGAO_VALIDATE fails for an entry or volume that is gone.
// - Type names: the MIME description by file name (no content is read, so slow
//   media are not touched); none for names no MIME type knows, so callers show
//   their own "unrecognised" text; folders the description of inode/directory;
//   volumes a text by drive type; virtual folders "System Folder".
#pragma once

#include "ShellTypes.h"

#include <optional>
#include <string>

// UTF-8 display name; nullopt for a list that is not of our namespace.
KV_EXPORT std::optional<std::string> KvDisplayNameOf(PCIDLIST_ABSOLUTE pidl, SHGDNF flags);
// Attributes of the items: *inOut holds the asked bits and receives those that
// hold. A failure (item gone, bad list) leaves *inOut unchanged.
KV_EXPORT HRESULT KvAttributesOf(PCIDLIST_ABSOLUTE pidl, SFGAOF* inOut);
// The type name; empty when there is none.
KV_EXPORT std::string KvTypeNameOf(PCIDLIST_ABSOLUTE pidl);
// The system image list index (open: the opened-folder form for folders); -1 on failure.
KV_EXPORT int KvIconIndexOf(PCIDLIST_ABSOLUTE pidl, bool open);

// The same facts by name alone, for SHGFI_USEFILEATTRIBUTES: nothing is read from disk.
KV_EXPORT std::string KvTypeNameOfName(const std::string& name, bool isFolder);
KV_EXPORT int KvIconIndexOfName(const std::string& name, bool isFolder, bool open);
