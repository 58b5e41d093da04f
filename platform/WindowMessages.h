// Registered window messages: a name gives a number, the same number for the
// same name everywhere in the process, so libraries that name a message alike
// talk through it. The numbers are Qt custom event types (posted with
// QCoreApplication::postEvent). Any thread.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

// The message number of the name (a Qt event type); 0 for an empty name or
// when Qt has no event types left.
KV_EXPORT UINT RegisterWindowMessageA(LPCSTR name);
