// FennickLinkLib: the link's script interface (IDLink); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
