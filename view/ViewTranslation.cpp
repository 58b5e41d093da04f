/*
 * Reaches the translation object through the module object and tests that pointer on each call, so
 * a missing module is tolerated.
 */
#include "ViewTranslation.h"

#include "CKorvaneViewModule.h"

#include <CBaseTranslateInterface.h>

void loadViewTranslation()
{
    CKorvaneViewModule* module = CKorvaneViewModule::instance();
    if (module && !module->getTranslation().isLoaded())
        module->getTranslation().load(module->getModuleFolder()); // the path is not used
}

ITranslateInterface* getViewTranslation()
{
    loadViewTranslation();
    CKorvaneViewModule* module = CKorvaneViewModule::instance();
    return module ? &module->getTranslation() : nullptr;
}

// Does not load the table: text instead of identifiers needs an earlier loading call.
CString translateText(const CString& key)
{
    CKorvaneViewModule* module = CKorvaneViewModule::instance();
    return module ? module->getTranslation().translate(key) : extractKeyId(key);
}
