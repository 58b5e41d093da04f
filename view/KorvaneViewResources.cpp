/*
 * Fills the kit's resource tables with one toolbar, the command strings and the layout menu in a
 * single call. Texts go in as whatever korvaneKey makes of an identifier, so no wording is stored
 * here. A button and its string are tied together only by sharing a command number.
 */
#include "KorvaneViewResources.h"

#include <KorvaneTranslationKey.h>
#include <kit/CKitResources.h>

namespace {

CKitMenuItem item(UINT id, const char* key)
{
    CKitMenuItem result;
    result.id = id;
    result.text = korvaneKey(key);
    return result;
}

struct CCommandText {
    UINT command;
    const char* status; // the tooltip's key is this one with "_TIP"
};

constexpr CCommandText kCommandTexts[] = {
    {101, "ID_STATUS_PIE_CHART"},
    {102, "ID_STATUS_3DBAR_CHART"},
    {103, "ID_STATUS_PERC_REPRESENTATION"},
    {104, "ID_STATUS_VALUE_REPRESENTATION"},
    {105, "ID_STATUS_INPUTDATA_NUMBERSMALLFILES"},
    {106, "ID_STATUS_INPUTDATA_NUMBERFILES"},
    {107, "ID_STATUS_INPUTDATA_DIRSIZE"},
    {108, "ID_STATUS_INPUTDATA_AVGFILESIZE"},
    {109, "ID_STATUS_INPUTDATA_LARGESTFILES"},
    {110, "ID_STATUS_INPUTDATA_LARGESTDIRS"},
    {111, "ID_STATUS_DIFFERENCE_MODE"},
    {118, "ID_STATUS_MIXED_MODE"},
    {119, "ID_STATUS_RECURSIVE_MODE"},
    {143, "ID_STATUS_ZOOM_FIT"},
    {144, "ID_STATUS_LAYOUT"},
    {203, "ID_STATUS_REFRESH_ANALYZE"},
    {204, "ID_STATUS_NAVIGATE_BACK"},
    {205, "ID_STATUS_NAVIGATE_FORWARD"},
    {206, "ID_STATUS_NAVIGATE_FOLDERUP"},
};

} // namespace

void registerKorvaneViewResources()
{
    CKitResources& resources = CKitResources::instance();

    CKitToolbarResource toolbar;
    toolbar.buttonSize = 24;
    // The list holds plain numbers for ids the header names: 243 is kSpacerCommandId, 242
    // kZoomCaptionCommandId and 144 kLayoutCommandId. A change to one of those constants must be
    // repeated here.
    toolbar.buttons = {102, 101, 243, 0,   243, 103, 104, 243, 0,   243, 107, 109, 110, 243, 0,   243, 108, 106, 105,
                       243, 0,   243, 118, 119, 243, 0,   243, 111, 243, 203, 204, 205, 206, 144, 242, 236, 143};
    resources.addToolbar(kViewToolbarId, std::move(toolbar));

    // A newline separates status text from tooltip: command 101 gets the keys of
    // ID_STATUS_PIE_CHART and ID_STATUS_PIE_CHART_TIP.
    for (const CCommandText& text : kCommandTexts)
        resources.addString(text.command,
                            korvaneKey(text.status) + "\n" + korvaneKey((std::string(text.status) + "_TIP").c_str()));
    // No separate status key is used for this command, so the tooltip key fills both halves.
    resources.addString(235, korvaneKey("ID_ZOOM_DEFAULT_TIP") + "\n" + korvaneKey("ID_ZOOM_DEFAULT_TIP"));

    CKitMenuItem layouts;
    // The commands hang under one untitled item because users of the menu take its first sub-menu.
    layouts.text = "";
    layouts.popup = {item(32779, "ID_MENU_LAYOUT_DEF1"),     item(32780, "ID_MENU_LAYOUT_DEF2"),
                     item(32781, "ID_MENU_LAYOUT_DEF3"),     CKitMenuItem::separator(),
                     item(32782, "ID_MENU_LAYOUT_FROMFILE"), CKitMenuItem::separator(),
                     item(32783, "ID_MENU_LAYOUT_SAVETOFILE")};
    resources.addMenu(kLayoutMenuId, {layouts});
}
