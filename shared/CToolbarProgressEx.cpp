#include "CToolbarProgressEx.h"

#include "CMyCommandBars.h"

void CToolbarProgressEx::createExtraControls()
{
    CXTPControl* refresh = m_commandBar->GetControls()->Add(xtpControlButton, kRefreshCommandId);
    refresh->SetStyle(xtpButtonIconAndCaption);
    refresh->SetCaption(CString("  ") + translate("Korvane.[ID_NAVIGATE_REFRESH][93D4B40D-EDD6-4941-9B10-3012D74C2C86]"));
    refresh->SetTooltip(translate("Korvane.[ID_STATUS_REFRESH_ANALYZE_TIP][93D4B40D-EDD6-4941-9B10-3012D74C2C86]"));
}

void CToolbarProgressEx::setIcons()
{
    const CommandIcon icons[] = {{m_cancelIcon, m_cancelCommand}, {kRefreshIconId, kRefreshCommandId}};
    setCommandBarIcons(m_commandBar, icons, 2);
}

void CToolbarProgressEx::updateExtraControls()
{
    if (CXTPControl* refresh = m_commandBar->GetControls()->FindControl(kRefreshCommandId))
        refresh->SetVisible(!isFolderProgressShown());
}
