// TrelliqItems: reading segments, menus and texts out of the support object.
#include "TrelliqItems.h"

#include <kit/CXTPImageManager.h>
#include <shell/SystemImageList.h>

namespace {

// Folds a null item and a failed GetProperty into nullopt. The variant's type is not checked here,
// so callers must test vt before they read a member of the union.
std::optional<CComVariant> propertyOf(IItemData* item, const char16_t* name)
{
    CComBSTR key(name);
    CComVariant value;
    if (!item || FAILED(item->GetProperty(key, &value)))
        return std::nullopt;
    return value;
}

// The English text is the last resort, so the caller gets something to show even without a support
// object.
std::u16string textOr(ITrelliqSupport* support, const char16_t* key, const char16_t* english)
{
    const auto translated = trelliqTranslate(support, key);
    // a table without the key hands the key back: that is never shown
    if (translated && !translated->empty() && *translated != key)
        return *translated;
    return english;
}

} // namespace

std::vector<std::u16string> trelliqReadSegments(ITrelliqSupport* support)
{
    std::vector<std::u16string> names;
    CComPtr<IEnumString> segments;
    // Reset comes before the first Next because the enumerator may have been read before; if it
    // fails, the result is empty rather than a list that starts in the middle.
    if (!support ||
        FAILED(support->GetUIObject(UIT_ANY, 0, IID_IEnumString, reinterpret_cast<void**>(&segments))) ||
        !segments || FAILED(segments->Reset()))
        return names;
    LPOLESTR name = nullptr;
    ULONG fetched = 0;
    while (segments->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        // A null name still takes a place as an empty string, so that an index into the result
        // stays the nPos the support object expects.
        names.emplace_back(name ? name : u"");
        // Next hands over a string the caller owns. It is freed once copied, and the pointer is
        // cleared so the next round cannot see the old one.
        CoTaskMemFree(name);
        name = nullptr;
    }
    return names;
}

std::vector<CTrelliqMenuItem> trelliqReadMenu(IItemCollection* collection)
{
    std::vector<CTrelliqMenuItem> items;
    if (!collection)
        return items;
    // The count is not asked for: the first index that does not answer S_OK with an item ends the
    // loop. Nothing is skipped on the way, so entry i of the result is child i of the collection.
    for (LONG i = 0;; ++i) {
        CComPtr<IItemCollection> item;
        if (collection->GetItem(i, &item) != S_OK || !item)
            break;
        CTrelliqMenuItem read;
        const auto caption = propertyOf(item, u"caption");
        if (caption && caption->vt == VT_BSTR && caption->bstrVal)
            read.caption = std::u16string(KvBstrView(caption->bstrVal));
        else
            read.caption = u"(Unknown item)";
        // Both 32-bit integer types are accepted and read through ulVal, as they share the same
        // storage in the variant. With another type iconId stays empty, which differs from an icon
        // id of 0.
        if (const auto icon = propertyOf(item, u"iconID"); icon && (icon->vt == VT_UI4 || icon->vt == VT_I4))
            read.iconId = icon->ulVal;
        if (const auto style = propertyOf(item, u"style"); style && style->vt == VT_I4)
            read.style = style->lVal;
        // The property holds a plain IUnknown, so the command interface has to be queried. An
        // object without it leaves command null, and trelliqRunCommand then answers E_FAIL.
        if (const auto command = propertyOf(item, u"command"); command && command->vt == VT_UNKNOWN && command->punkVal)
            command->punkVal->QueryInterface(IID_INobraCommand, reinterpret_cast<void**>(&read.command));
        items.push_back(std::move(read));
    }
    return items;
}

std::optional<std::vector<CTrelliqMenuItem>> trelliqMenuOf(ITrelliqSupport* support, tagEUIObjectType type, LONG nPos)
{
    CComPtr<IItemCollection> collection;
    if (!support ||
        FAILED(support->GetUIObject(type, nPos, IID_IItemCollection, reinterpret_cast<void**>(&collection))) ||
        !collection)
        return std::nullopt;
    // A collection without items gives an empty vector, not nullopt, so callers can tell an empty
    // menu from no menu.
    return trelliqReadMenu(collection);
}

LONG trelliqLastChevronStyle(ITrelliqSupport* support)
{
    CComPtr<IItemCollection> collection;
    if (!support || FAILED(support->GetUIObject(UIT_LASTCHEVRON, 0, IID_IItemCollection,
                                                reinterpret_cast<void**>(&collection))) ||
        !collection)
        return 0;
    const auto style = propertyOf(collection, u"style");
    // The fallback 0 leaves kTrelliqStyleNoLastChevron clear, so an absent or wrongly typed style
    // counts as having a last chevron.
    return style && style->vt == VT_I4 ? style->lVal : 0;
}

HRESULT trelliqRunCommand(const CTrelliqMenuItem& item)
{
    return item.command ? item.command->Execute() : E_FAIL;
}

QIcon trelliqIconOf(UINT iconId)
{
    const QIcon kept = CXTPImageManager::global().getIcon(iconId);
    // Ids below the base must leave here even with a null icon, since the unsigned subtraction
    // below would wrap around. Id 120005 that is not in the manager becomes system icon 5.
    if (!kept.isNull() || iconId < kTrelliqSystemIconBase)
        return kept;
    return CSystemImageList::instance().icon(int(iconId - kTrelliqSystemIconBase));
}

std::optional<std::u16string> trelliqTranslate(ITrelliqSupport* support, const char16_t* key)
{
    if (!support)
        return std::nullopt;
    CComBSTR keyText(key);
    CComBSTR value;
    // Only S_OK counts as an answer; another success code, or a null string, is treated as no
    // translation.
    if (support->GetString(keyText, &value) != S_OK || !value)
        return std::nullopt;
    return std::u16string(value.view());
}

std::u16string trelliqDrivesButtonTooltip(ITrelliqSupport* support)
{
    if (support) {
        CComBSTR info;
        // An empty text is passed over like a failure, so the tooltip falls through to the
        // translated key and then to the English text.
        if (support->GetInfoText(UIT_DRIVESBUTTON, &info) == S_OK && info.Length() > 0)
            return std::u16string(info.view());
    }
    return textOr(support, kTrelliqKeyShowDrivesMenu, u"Show drives and special folders");
}

std::u16string trelliqEditPathCaption(ITrelliqSupport* support)
{
    return textOr(support, kTrelliqKeyEditPath, u"Edit path");
}
