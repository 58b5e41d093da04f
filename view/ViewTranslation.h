// The view control's own translation object and its accessors: the control's
// analysis threads and a few of its texts translate through it directly, while
// its translation clients use the object the process publishes. The module
// object must live (CKorvaneViewModule); without it keys give identifiers.
#pragma once

#include <ITranslateInterface.h>

// Loads the control's own table once (on the calling thread).
void loadViewTranslation();
// loadViewTranslation, then the control's own object (null without a module object).
ITranslateInterface* getViewTranslation();
// The control's own object's text for the key (its identifier when no table is loaded).
CString translateText(const CString& key);
