/*
 * Cuts the identifier out of a translation key; translate goes through the virtual getKeyId, so
 * overriding that changes both.
 */
#include "CBaseTranslateInterface.h"

CString extractKeyId(const CString& key)
{
    const int open = key.Find('[');
    const int close = key.Find(']');
    // Also covers a missing "]", where close is -1.
    if (open < 0 || open >= close)
        return key;
    return key.Mid(open + 1, close - open - 1);
}

CString CBaseTranslateInterface::translate(const CString& key)
{
    return getKeyId(key);
}

CString CBaseTranslateInterface::getKeyId(const CString& key)
{
    return extractKeyId(key);
}
