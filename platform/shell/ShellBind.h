// ShellBind: the few steps both shell controls take with item-id lists: binding
// a folder object below a parent or the desktop, a child's display name as
// text, and a list as the byte string their automation interfaces hand out.
// User-interface thread (the folder objects' thread).
#pragma once

#include "ShellInterfaces.h"

#include <com/Bstr.h>

#include <optional>
#include <string>

// The folder of list below parent; an empty list is parent itself. E_FAIL for
// a missing parent or list.
KV_EXPORT HRESULT KvBindFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder);
// The same below the desktop.
KV_EXPORT HRESULT KvBindFromDesktop(PCUIDLIST_RELATIVE list, IShellFolder** folder);
// A child's display name (UTF-8, whole); nullopt when the folder refuses.
KV_EXPORT std::optional<std::string> KvDisplayNameOf(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags);
// The list's bytes (its terminator included) as a byte BSTR; null for none.
KV_EXPORT BSTR KvPidlToBytes(PCUIDLIST_RELATIVE list);
