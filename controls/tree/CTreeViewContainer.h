// CTreeViewContainer: the host window of the folder tree inside the control's
// window: it makes the tree with the control's options, passes the focus to it
// and reports activation. User-interface thread only.
#pragma once

#include "CTreeViewNobra.h"

#include <QWidget>

class CTreeViewContainer : public QWidget {
public:
    CTreeViewContainer(CArborelTreeSettings& settings, IArborelCtrlEvents& events, IGetArborelOptions& options,
                       QWidget* parent);
    ~CTreeViewContainer() override;

    CTreeViewNobra& tree() { return *m_tree; }
    bool isContextMenuAllowed() const { return m_isContextMenuAllowed; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    IArborelCtrlEvents& m_events;
    CTreeViewNobra* m_tree; // a child of this window
    bool m_isContextMenuAllowed = true;
};
