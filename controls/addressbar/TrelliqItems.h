// TrelliqItems: what the visual half of the bar reads from its support object,
// as plain values: the segment names, a menu collection's items (caption,
// icon id, style, command), the icon of an icon id, and the texts it shows
// (the drives-button tooltip, translated keys). UI thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <QIcon>

#include <optional>
#include <string>
#include <vector>

// One item of a menu collection (a chevron, the front chevron).
struct CTrelliqMenuItem {
    std::u16string caption;          // "(Unknown item)" when the item has no caption
    std::optional<UINT> iconId;      // an id of the kit's image manager
    LONG style = 0;                  // kTrelliqStyleOnPath
    CComPtr<INobraCommand> command;  // may be null
};

// The segment names after IEnumString::Reset, in order (empty without support).
std::vector<std::u16string> trelliqReadSegments(ITrelliqSupport* support);
// The items of a collection, in order (GetItem 0, 1, ... while it answers S_OK).
std::vector<CTrelliqMenuItem> trelliqReadMenu(IItemCollection* collection);
// The menu of a part and segment: GetUIObject(type, nPos, IID_IItemCollection);
// nullopt when the support answers no collection (then no popup is shown).
std::optional<std::vector<CTrelliqMenuItem>> trelliqMenuOf(ITrelliqSupport* support, tagEUIObjectType type,
                                                           LONG nPos);
// The "style" of the last-chevron collection (0 when absent).
LONG trelliqLastChevronStyle(ITrelliqSupport* support);
// Runs an item's command; E_FAIL without one.
HRESULT trelliqRunCommand(const CTrelliqMenuItem& item);

// The icon of an icon id: the kit's global image manager first, then, for a
// system icon id (kTrelliqSystemIconBase + i), system small icon i.
QIcon trelliqIconOf(UINT iconId);

// The translated text of a key through the support object; nullopt when it
// answers none.
std::optional<std::u16string> trelliqTranslate(ITrelliqSupport* support, const char16_t* key);
// The drives button's tooltip: the support's GetInfoText(UIT_DRIVESBUTTON)
// when it answers one, else the host's translation of "SHOW_DRIVES_MENU", else
// (no support, no table, or a table that lacks the key) the English text; never the raw key.
std::u16string trelliqDrivesButtonTooltip(ITrelliqSupport* support);
// The edit-path caption ("CAPTION_EDIT_PATH") of the breadcrumb's context menu, same rules.
std::u16string trelliqEditPathCaption(ITrelliqSupport* support);
