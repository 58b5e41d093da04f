// Com: everything a COM library of ours includes: types, BSTR, VARIANT, the
// interfaces, the smart types, objects and coclasses, dispatch tables, events,
// enumerators, memory streams, error info, the runtime and the server helpers.
#pragma once

#include "Bstr.h"
#include "ComInterfaces.h"
#include "ComMemory.h"
#include "ComObject.h"
#include "ComPtr.h"
#include "ComRuntime.h"
#include "ComServer.h"
#include "ComTypes.h"
#include "ConnectionPoint.h"
#include "DispatchTable.h"
#include "Enumerators.h"
#include "ErrorInfo.h"
#include "MemoryStream.h"
#include "Variant.h"
