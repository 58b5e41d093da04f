// FennickStatusBarLib: the status bar's script interfaces (IDStatusBar, IStatusBarItem); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
