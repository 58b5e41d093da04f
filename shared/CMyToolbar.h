// CMyToolbar: a kit toolbar whose texts are translation keys, translated
// through its own translator holder (keys stay as they are without one). A
// toolbar made outside a frame (in a docking pane's tab row) owns the command
// bars that serve it. User-interface thread.
#pragma once

#include "CMyCommandBars.h"

#include <memory>

class CMyToolbar : public CXTPToolBar, public CTranslateInterfaceWrap {
public:
    explicit CMyToolbar(CXTPCommandBars* commandBars = nullptr);
    ~CMyToolbar() override;

    virtual void translateControls();
    // Loads the buttons and translates them (a bar loaded again on reset comes back translated).
    bool LoadToolBar(UINT resourceId) override;
    // Command bars of its own, the window a child of parent with the id, no
    // expand button. False when the window cannot be made.
    bool createStandalone(DWORD style, QWidget* parent, UINT id);
    // The toolbar's own command bars (outside a frame), else null.
    CXTPCommandBars* getOwnCommandBars() const { return m_ownCommandBars.get(); }

private:
    std::unique_ptr<CXTPCommandBars> m_ownCommandBars;
};
