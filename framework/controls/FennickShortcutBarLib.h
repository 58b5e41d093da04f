// FennickShortcutBarLib: the shortcut bar's script interfaces (IDShortcutBar, IShortcutBarItem, IShortcutBarSubItem); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
