// CContextHelpHelper: the help manager with the program's own help contexts
// and their pages. Owned by the program's application object and by the view
// control's module object. User-interface thread.
#pragma once

#include "CHelpManager.h"

class KV_EXPORT CContextHelpHelper : public CHelpManager {
public:
    CContextHelpHelper();
};
