// DHLink: see DHLink.h.
#include "DHLink.h"

DHLink::DHLink(QWidget* parent, std::function<void()> onActivate)
    : CXTHyperLink(parent), m_onActivate(std::move(onActivate))
{
}

bool DHLink::GotoURL()
{
    // never opened here: the activation is the script's to handle
    if (m_onActivate)
        m_onActivate();
    return true;
}

COLORREF DHLink::TextColor() const { return hasFocus() ? GetHoverColor() : CXTHyperLink::TextColor(); }
