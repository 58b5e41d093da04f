// KeyState: GetAsyncKeyState for the one key that long work on the user-
// interface thread polls, Escape. A poll runs the thread's pending events
// through a filter that drops all input but Escape (and windows closed from
// outside), so nothing the user does re-enters the polling code, and answers
// whether Escape is down now. Socket notifiers wait for the next real event
// loop. Other keys, or a call off the user-interface thread, answer 0.
#pragma once

#include "KvExport.h"
#include "VirtualKeys.h"
#include "WinTypes.h"

#include <cstdint>

// The sign bit (0x8000) while the key is down, else 0.
KV_EXPORT std::int16_t GetAsyncKeyState(int virtualKey);
