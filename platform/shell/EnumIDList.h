// CEnumIDList: the IEnumIDList a folder hands out: a snapshot of one-item lists
// taken when the folder was listed (the listing is read to its end first, so no
// folder stays open). Used on the thread that made it.
#pragma once

#include "ShellInterfaces.h"

#include <vector>

// A new enumerator over copies of the items (one reference).
KV_EXPORT HRESULT KvCreateEnumIDList(std::vector<CPidl> items, IEnumIDList** enumerator);
