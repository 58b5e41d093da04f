// TrelliqUi: translated texts and info texts for the bar's windows.
#include "TrelliqUi.h"

#include "TrelliqItems.h"

QString trelliqString(ITrelliqSupport* support, const char16_t* key, const QString& fallback)
{
    const std::optional<std::u16string> text = trelliqTranslate(support, key);
    // The comparison is by characters, not by pointer, so a translation spelled exactly like its
    // key also yields the fallback.
    if (!text || text->empty() || *text == key)
        return fallback;
    return QString::fromStdU16String(*text);
}

QString trelliqInfoText(ITrelliqSupport* support, tagEUIObjectType type)
{
    if (!support)
        return QString();
    CComBSTR value;
    // S_FALSE is a success code too; just an exact S_OK with a non-null string counts as a text.
    if (support->GetInfoText(type, &value) != S_OK || !value)
        return QString();
    return QString::fromStdU16String(std::u16string(value.view()));
}
