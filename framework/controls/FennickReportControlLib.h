// FennickReportControlLib: the report grid's script interfaces (IDReportControl and its column, row and cell items); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
