// TrelliqUi: texts the bar's windows ask the support object for, beside those
// of TrelliqItems.h: a part's info text, and a translated key with an English
// fallback that never shows the raw key. User-interface thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QString>

// The host's translation of key; fallback when there is no support, the host
// has no table, or its table lacks the key (the key would come back unchanged).
QString trelliqString(ITrelliqSupport* support, const char16_t* key, const QString& fallback);
// The support's GetInfoText of a part, whole; empty when it has none.
QString trelliqInfoText(ITrelliqSupport* support, tagEUIObjectType type);
