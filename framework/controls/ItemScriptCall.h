// ItemScriptCall: adds an entry to an item collection the way a script does,
// with any arguments (the descriptor readers of the list view and the report
// grid, whose entries take other arguments than text and data). A plain
// function, no state. User-interface thread.
#pragma once

#include "FennickLib.h"

#include <vector>

namespace KvFennick {

// The collection's script method AddItem called with the arguments (in script
// order, each passed by reference, locale 1024); the entry it stored in
// *added when added is given. The call's failure is returned.
HRESULT AddItemWithArguments(IControlItems* items, std::vector<CComVariant> arguments, VARIANT* added = nullptr);

} // namespace KvFennick
