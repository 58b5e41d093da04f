/*
 * Extends the progress toolbar with a refresh button by overriding the hooks that the base class
 * calls while creating and updating.
 */
#include "CToolbarProgressEx.h"

#include "CMyCommandBars.h"

#include <KorvaneTranslationKey.h>

void CToolbarProgressEx::createExtraControls()
{
    CXTPControl* refresh = m_commandBar->GetControls()->Add(xtpControlButton, kRefreshCommandId);
    refresh->SetStyle(xtpButtonIconAndCaption);
    refresh->SetCaption(CString("  ") + translate(KORVANE_KEY("ID_NAVIGATE_REFRESH")));
    refresh->SetTooltip(translate(KORVANE_KEY("ID_STATUS_REFRESH_ANALYZE_TIP")));
}

void CToolbarProgressEx::setIcons()
{
    // This override replaces the base version without calling it, so the cancel pair is listed
    // again.
    const CommandIcon icons[] = {{m_cancelIcon, m_cancelCommand}, {kRefreshIconId, kRefreshCommandId}};
    setCommandBarIcons(m_commandBar, icons, 2);
}

// Only the folder value counts: a drives scan alone leaves the button visible.
void CToolbarProgressEx::updateExtraControls()
{
    if (CXTPControl* refresh = m_commandBar->GetControls()->FindControl(kRefreshCommandId))
        refresh->SetVisible(!isFolderProgressShown());
}
