/*
 * Forwards each key to the translator published at that moment; m_hadTranslator, once set, stays
 * set for the object's life.
 */
#include "CSharedTranslationClient.h"

#include "CBaseTranslateInterface.h"

CString CSharedTranslationClient::translate(const CString& key)
{
    ITranslateInterface* translator = lookupSharedTranslation();
    if (translator) {
        m_hadTranslator = true;
        return translator->translate(key);
    }
    return m_hadTranslator ? extractKeyId(key) : key;
}
