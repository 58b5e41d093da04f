// CXTPFrameWnd: a frame window of the kit (a QMainWindow) with command bars
// of the class the frame asks for, which route their commands to the frame.
// Docking panes are added by a CXTPDockingPaneManager on the same window.
// User-interface thread.
#pragma once

#include "CXTPCommandBars.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class KV_EXPORT CXTPFrameWnd : public QMainWindow, public IXTPCommandTarget {
    Q_OBJECT
public:
    using CommandBarsFactory = std::function<std::unique_ptr<CXTPCommandBars>()>;

    explicit CXTPFrameWnd(QWidget* parent = nullptr);
    ~CXTPFrameWnd() override;

    // Makes the frame's command bars (of the factory's class; the kit's own
    // without one); false when none came back.
    bool InitCommandBars(const CommandBarsFactory& factory = {});
    CXTPCommandBars* GetCommandBars() const { return m_commandBars.get(); }

    // No command of its own; frames with commands override these.
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CXTPCmdUI& ui) override;

private:
    std::unique_ptr<CXTPCommandBars> m_commandBars;
};
