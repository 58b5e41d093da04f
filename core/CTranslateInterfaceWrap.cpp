/*
 * Finds the process's shared translator through the object registry, afresh on each call, and
 * returns a key unchanged while the wrapper has no translator set.
 */
#include "ITranslateInterface.h"

#include "CShrCfg.h"

CString CTranslateInterfaceWrapPriv::translate(const CString& key)
{
    return m_translator ? m_translator->translate(key) : key;
}

void CTranslateInterfaceWrap::setTranslateInterface(ITranslateInterface* translator)
{
    m_translator = translator;
}

ITranslateInterface* lookupSharedTranslation()
{
    return static_cast<ITranslateInterface*>(FindSharedObject(kSharedTranslationName));
}

ITranslateInterface* getSharedTranslation()
{
    return lookupSharedTranslation();
}
