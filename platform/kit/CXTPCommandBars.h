// CXTPCommandBars: the menu bar and toolbars of one frame (or of one toolbar
// living outside a frame), their image manager, and the routing of their
// commands: a control runs its command through the handlers registered here,
// then the owner. Every visible command is polled for its state on a timer and
// before a popup opens; a command nobody handles is disabled. The frame is
// asked to supply or adjust controls as toolbars load. User-interface thread.
#pragma once

#include "CXTPImageManager.h"
#include "CXTPMenuBar.h"
#include "CXTPToolBar.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

// What an update handler sets on the controls of one command.
class KV_EXPORT CXTPCmdUI {
public:
    explicit CXTPCmdUI(UINT id) : m_id(id) {}
    UINT GetID() const { return m_id; }
    void Enable(bool enable = true) { m_isEnabled = enable; }
    void SetCheck(bool check = true) { m_isChecked = check; }
    bool IsEnabled() const { return m_isEnabled; }
    bool IsChecked() const { return m_isChecked; }

private:
    UINT m_id;
    bool m_isEnabled = true;
    bool m_isChecked = false;
};

// A command receiver (the frame that owns the bars, or the frame a detached toolbar reports to).
class KV_EXPORT IXTPCommandTarget {
public:
    virtual ~IXTPCommandTarget() = default;
    // True when the command was handled.
    virtual bool OnCmdMsg(UINT id) = 0;
    // True when the target knows the command (ui then holds its state).
    virtual bool OnUpdateCmdUI(CXTPCmdUI& ui) = 0;
};

// The frame's answer while a toolbar loads: it may supply the control (or change its type).
struct KV_EXPORT CXTPCreateControl {
    CXTPToolBar* bar = nullptr;
    UINT id = 0;
    XTPControlType type = xtpControlButton; // the type the kit will make when nothing is supplied
    CXTPControl* control = nullptr;         // set when the frame added the control itself
};

class KV_EXPORT CXTPCommandBars {
public:
    using ToolBarFactory = std::function<std::unique_ptr<CXTPToolBar>(CXTPCommandBars*)>;

    CXTPCommandBars();
    CXTPCommandBars(const CXTPCommandBars&) = delete;
    CXTPCommandBars& operator=(const CXTPCommandBars&) = delete;
    virtual ~CXTPCommandBars();

    // The frame the bars dock in (null for bars outside a frame).
    void SetSite(QMainWindow* site);
    QMainWindow* GetSite() const { return m_site; }

    // The menu bar made from a menu resource; null for an unknown resource.
    virtual CXTPMenuBar* SetMenu(UINT menuResourceId, const CString& title);
    CXTPMenuBar* GetMenuBar() const { return m_menuBar.get(); }
    // A new toolbar docked at the position, made by the factory (else the toolbar class).
    virtual CXTPToolBar* Add(const CString& title, XTPBarPosition position, const ToolBarFactory& factory = {});
    // A toolbar made elsewhere (outside a frame) that these bars serve.
    void AttachToolBar(CXTPToolBar* bar);
    // Toolbars in order of creation (the menu bar is not counted).
    int GetCount() const { return int(m_toolBars.size()); }
    CXTPToolBar* GetAt(int index) const;
    void SetToolBarClass(ToolBarFactory factory) { m_toolBarClass = std::move(factory); }

    CXTPImageManager* GetImageManager() const { return m_imageManager.get(); }
    void SetImageManager(std::unique_ptr<CXTPImageManager> manager);
    // Lays the frame out again after bars changed.
    void RecalcFrameLayout();

    void EnableCustomization(bool enable) { m_isCustomizable = enable; }
    bool IsCustomizable() const { return m_isCustomizable; }
    // Customise mode: while the customize sheet is open a click on a control
    // picks the control instead of running it.
    void SetCustomizeMode(bool on);
    bool IsCustomizeMode() const { return m_isCustomizeMode; }
    // A control picked in customise mode (its drag starts); null outside it.
    void BeginCustomizeDrag(CXTPControl* control);
    CXTPControl* GetCustomizeSelection() const { return m_isCustomizeMode ? m_customizeSelection : nullptr; }

    // Resetting a toolbar: the frame is told first (it may empty the bar);
    // then the bar is emptied and loaded again from its toolbar resource, so
    // the frame's create-control hooks run again. False for an unknown bar.
    void SetResetBarHandler(std::function<bool(CXTPCommandBar*)> handler) { m_onResetBar = std::move(handler); }
    bool ResetBar(CXTPToolBar* bar);

    // Command routing and states.
    void SetOwner(IXTPCommandTarget* owner) { m_owner = owner; }
    IXTPCommandTarget* GetOwner() const { return m_owner; }
    void OnCommand(UINT id, std::function<void()> handler);
    void OnUpdateCommand(UINT id, std::function<void(CXTPCmdUI&)> handler);
    // True when someone handled the command.
    bool Execute(UINT id);
    // The command's state as its handlers say; disabled when nobody knows it.
    CXTPCmdUI QueryState(UINT id);
    // Polls the states of the bar's controls (a popup before it shows).
    void UpdateBar(CXTPCommandBar* bar);
    // Polls every bar (the timer calls this).
    void UpdateCommands();

    // The frame's hooks while toolbars load.
    void SetCreateControlHandler(std::function<bool(CXTPCreateControl&)> handler) { m_onCreateControl = std::move(handler); }
    void SetAfterCreateControlHandler(std::function<void(CXTPControl*)> handler) { m_onAfterCreate = std::move(handler); }
    // Used by CXTPToolBar::LoadToolBar: the control for command id, made as the frame asks.
    CXTPControl* CreateControl(CXTPToolBar* bar, UINT id);
    void AfterCreateControl(CXTPControl* control);

private:
    QPointer<QMainWindow> m_site;
    std::unique_ptr<CXTPMenuBar> m_menuBar;
    std::vector<std::unique_ptr<CXTPToolBar>> m_toolBars;
    std::vector<CXTPToolBar*> m_attached; // not owned
    std::unique_ptr<CXTPImageManager> m_imageManager;
    ToolBarFactory m_toolBarClass;
    IXTPCommandTarget* m_owner = nullptr; // not owned
    std::map<UINT, std::function<void()>> m_commands;
    std::map<UINT, std::function<void(CXTPCmdUI&)>> m_updates;
    std::function<bool(CXTPCreateControl&)> m_onCreateControl;
    std::function<void(CXTPControl*)> m_onAfterCreate;
    std::function<bool(CXTPCommandBar*)> m_onResetBar;
    std::unique_ptr<QTimer> m_updateTimer;
    bool m_isCustomizable = true;
    bool m_isCustomizeMode = false;
    CXTPControl* m_customizeSelection = nullptr; // not owned; only read while customising
};
