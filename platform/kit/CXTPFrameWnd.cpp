#include "CXTPFrameWnd.h"

CXTPFrameWnd::CXTPFrameWnd(QWidget* parent) : QMainWindow(parent) {}

CXTPFrameWnd::~CXTPFrameWnd()
{
    // the bars' windows are children of this frame: take the bars down while it still stands
    m_commandBars.reset();
}

bool CXTPFrameWnd::InitCommandBars(const CommandBarsFactory& factory)
{
    std::unique_ptr<CXTPCommandBars> bars = factory ? factory() : std::make_unique<CXTPCommandBars>();
    if (!bars)
        return false;
    bars->SetSite(this);
    bars->SetOwner(this);
    m_commandBars = std::move(bars);
    return true;
}

bool CXTPFrameWnd::OnCmdMsg(UINT /*id*/)
{
    return false;
}

bool CXTPFrameWnd::OnUpdateCmdUI(CXTPCmdUI& /*ui*/)
{
    return false;
}
