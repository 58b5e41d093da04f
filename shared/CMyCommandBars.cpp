/*
 * Sets up a frame's command bars and toolbars and translates their controls. initCommandBars comes
 * first, since addToolbar fails on a site without command bars. Translation runs through
 * translateControls, which goes down into popups and replaces each text in place.
 */
#include "CMyCommandBars.h"

#include "CMyToolbar.h"

#include <kit/CKitResources.h>

bool initCommandBars(CXTPFrameWnd* site, UINT menuId, const CString& menuTitle, ITranslateInterface* translator)
{
    if (!site || !site->InitCommandBars([] { return std::make_unique<CMyCommandBars>(); }))
        return false;
    // The site hands back the base type; the cast confirms that its bars are of the class that can
    // hold a translator.
    auto* commandBars = dynamic_cast<CMyCommandBars*>(site->GetCommandBars());
    if (!commandBars)
        return false;
    commandBars->setTranslateInterface(translator);
    const CString title = translator ? translator->translate(menuTitle) : menuTitle;
    if (menuId != 0)
        commandBars->SetMenu(menuId, title);
    commandBars->SetToolBarClass([](CXTPCommandBars* bars) { return std::make_unique<CMyToolbar>(bars); });
    return true;
}

bool addToolbar(CXTPFrameWnd* site, UINT toolbarId, ITranslateInterface* translator,
                const CXTPCommandBars::ToolBarFactory& factory)
{
    if (!site || !site->GetCommandBars())
        return false;
    CXTPToolBar* bar = site->GetCommandBars()->Add("Toolbar", xtpBarTop, factory);
    if (!bar || !bar->LoadToolBar(toolbarId))
        return false;
    // A factory may make another class of toolbar; such a bar is loaded and counts as success, but
    // its texts stay untranslated.
    if (auto* toolbar = dynamic_cast<CMyToolbar*>(bar)) {
        toolbar->setTranslateInterface(translator);
        // LoadToolBar already ran a translation, but before the translator was set here, so the
        // controls need another pass.
        toolbar->translateControls();
    }
    return true;
}

void translateCommandBar(CXTPCommandBar* bar, ITranslateInterface* translator)
{
    if (bar)
        translateControls(bar->GetControls(), translator);
}

void translateControls(CXTPControls* controls, ITranslateInterface* translator)
{
    if (!controls || !translator)
        return;
    for (int i = 0; i < controls->GetCount(); ++i) {
        CXTPControl* control = controls->GetAt(i);
        // Unlike translateMenu, this writes an empty translation too, which blanks the text.
        control->SetCaption(translator->translate(control->GetCaption()));
        control->SetTooltip(translator->translate(control->GetTooltip()));
        control->SetDescription(translator->translate(control->GetDescription()));
        const XTPControlType type = control->GetType();
        // Only these popup types are followed, and only when they have a bar of their own.
        if ((type == xtpControlPopup || type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup) &&
            control->GetCommandBar())
            translateControls(control->GetCommandBar()->GetControls(), translator);
    }
}

void setCommandBarIcons(CXTPCommandBar* bar, const CommandIcon* pairs, int count)
{
    if (!bar || !pairs)
        return;
    CXTPImageManager* manager = bar->GetImageManager();
    // Icons set on this shared manager are not confined to the one bar.
    if (!manager && bar->GetCommandBars())
        manager = bar->GetCommandBars()->GetImageManager();
    if (!manager)
        return;
    for (int i = 0; i < count; ++i)
        if (pairs[i].iconId != 0)
            manager->setIcon(pairs[i].commandId, CKitResources::instance().icon(pairs[i].iconId));
    // One redraw after all the icons are set, rather than one for each.
    bar->RedrawBar();
}
