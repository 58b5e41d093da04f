/*
 * A toolbar that serves as its own translator: loading fills in the keys, then translateControls
 * replaces them through the holder it inherits.
 */
#include "CMyToolbar.h"

CMyToolbar::CMyToolbar(CXTPCommandBars* commandBars) : CXTPToolBar(commandBars) {}

CMyToolbar::~CMyToolbar() = default;

void CMyToolbar::translateControls()
{
    // the holder answers keys unchanged while no translator is set
    translateCommandBar(this, this);
}

bool CMyToolbar::LoadToolBar(UINT resourceId)
{
    if (!CXTPToolBar::LoadToolBar(resourceId))
        return false;
    translateControls();
    return true;
}

bool CMyToolbar::createStandalone(DWORD style, QWidget* parent, UINT id)
{
    // Held locally until the window exists, so a failure discards them and leaves m_ownCommandBars
    // unchanged.
    auto commandBars = std::make_unique<CXTPCommandBars>();
    if (!CreateToolBar(style, parent, id))
        return false;
    commandBars->AttachToolBar(this);
    m_ownCommandBars = std::move(commandBars);
    ShowExpandButton(false);
    return true;
}
