// FennickTaskPanelLib: the task panel's script interfaces (IDTaskPanel, ITaskPanelCategory, ITaskPanelItem); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
