// FennickListViewLib: the list view's script interfaces (IDListView, IListViewItem); the ids are in FennickLib.h,
// which includes this header. User-interface thread.
#pragma once

#include "FennickLib.h"
