// DHLink: the link's window, the kit's hyperlink whose request to open its
// target goes to the owning control's OnClick instead (the script decides
// what a click means), and whose text shows the hot colour while it has the
// keyboard focus. User-interface thread.
#pragma once

#include <kit/CXTHyperLink.h>

#include <functional>

class DHLink : public CXTHyperLink {
public:
    // onActivate: what an activation does (the control's OnClick).
    DHLink(QWidget* parent, std::function<void()> onActivate);

protected:
    bool GotoURL() override;
    COLORREF TextColor() const override;

private:
    std::function<void()> m_onActivate;
};
