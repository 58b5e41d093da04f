// CMyCommandBars and the set-up operations of command bars whose resources
// hold translation keys: a frame's command bars with a translator, translated
// toolbars, icons for commands, and translation of a bar's controls (captions,
// tooltips, descriptions, popups included). Shared by the view control and the
// main program. User-interface thread.
#pragma once

#include <ITranslateInterface.h>
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPFrameWnd.h>

class CMyCommandBars : public CXTPCommandBars, public CTranslateInterfaceWrap {
public:
    ~CMyCommandBars() override = default;
};

// Pairs for setCommandBarIcons: (icon resource id, command id).
struct CommandIcon {
    UINT iconId;
    UINT commandId;
};

// The site's command bars become CMyCommandBars with the translator; when menuId
// is not 0 the menu bar comes from that resource under the (translated) title;
// CMyToolbar becomes the class of new toolbars. False when the kit refuses.
bool initCommandBars(CXTPFrameWnd* site, UINT menuId, const CString& menuTitle, ITranslateInterface* translator);
// A toolbar "Toolbar" at the top of the site's command bars, made by the factory
// (the command bars' toolbar class without one), loaded from the resource; a
// CMyToolbar gets the translator and its controls translated. False when either fails.
bool addToolbar(CXTPFrameWnd* site, UINT toolbarId, ITranslateInterface* translator,
                const CXTPCommandBars::ToolBarFactory& factory = {});
void translateCommandBar(CXTPCommandBar* bar, ITranslateInterface* translator);
// Every control's caption, tooltip and description (empty ones too), popups' bars included.
void translateControls(CXTPControls* controls, ITranslateInterface* translator);
// The bar's image manager, else its command bars'; icon pairs with icon id 0 are skipped.
void setCommandBarIcons(CXTPCommandBar* bar, const CommandIcon* pairs, int count);
