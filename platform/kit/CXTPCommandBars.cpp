/*
 * Routes commands between the controls of a frame's bars and the code that handles them. A click
 * reaches Execute, which tries the handler stored for the id and then the owner; state flows the
 * other way, as UpdateCommands walks the bars and QueryState asks the update handler, then the
 * owner. Both paths meet on the command id alone, so a control with id 0 takes no part. Toolbars
 * made by Add and the menu bar are owned here, while the owner, the site and attached toolbars are
 * only referred to.
 */
#include "CXTPCommandBars.h"

#include "CKitResources.h"

#include <TextConv.h>

#include <QMainWindow>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace {

// How often visible commands are asked for their state (the idle update).
// command states are polled at most this often, and only while the program is active
constexpr int kUpdateIntervalMs = 500;

// Positions without a case of their own land at the top. Add handles xtpBarFloating itself and
// does not ask here for it.
Qt::ToolBarArea s_area(XTPBarPosition position)
{
    switch (position) {
    case xtpBarBottom:
        return Qt::BottomToolBarArea;
    case xtpBarLeft:
        return Qt::LeftToolBarArea;
    case xtpBarRight:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

} // namespace

CXTPCommandBars::CXTPCommandBars()
    : m_imageManager(std::make_unique<CXTPImageManager>()), m_updateTimer(std::make_unique<QTimer>())
{
    m_updateTimer->setInterval(kUpdateIntervalMs);
    // The timer is also the context object of the connection, so the captured this is not used
    // after the timer is gone.
    QObject::connect(m_updateTimer.get(), &QTimer::timeout, m_updateTimer.get(), [this] { UpdateCommands(); });
    // an inactive program wakes for no command state: they are brought up to date when it comes back
    const auto follow = [this](Qt::ApplicationState state) {
        // Polling at once spares the user up to 500 ms of stale buttons before the first tick.
        if (state == Qt::ApplicationActive) {
            UpdateCommands();
            m_updateTimer->start();
        } else {
            m_updateTimer->stop();
        }
    };
    // The signal reports changes only. If the program is already active now, the timer must be
    // started by hand, or it would wait for the next activation.
    if (qGuiApp) {
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_updateTimer.get(), follow);
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            m_updateTimer->start();
    }
}

CXTPCommandBars::~CXTPCommandBars()
{
    // Members are destroyed in reverse order of declaration, which would take the handlers and the
    // image manager before the bars; clearing the bars by hand turns that order round.
    m_updateTimer->stop();
    // bars go before the image manager and the handlers they use
    m_toolBars.clear();
    m_menuBar.reset();
}

void CXTPCommandBars::SetSite(QMainWindow* site)
{
    // Held by a QPointer, so it reads as null once the window is deleted. Bars added earlier are
    // not moved to a new site.
    m_site = site;
}

CXTPMenuBar* CXTPCommandBars::SetMenu(UINT menuResourceId, const CString& title)
{
    const std::vector<CKitMenuItem>* items = CKitResources::instance().menu(menuResourceId);
    if (!items)
        return nullptr;
    // Replaces and deletes any earlier menu bar, so pointers to it or its controls end here. An
    // unknown resource has already returned and leaves the old one in place.
    m_menuBar = std::make_unique<CXTPMenuBar>(this, m_site);
    m_menuBar->SetTitle(title);
    m_menuBar->LoadMenuItems(*items);
    m_menuBar->RedrawBar();
    return m_menuBar.get();
}

CXTPToolBar* CXTPCommandBars::Add(const CString& title, XTPBarPosition position, const ToolBarFactory& factory)
{
    // The factory passed in wins, then the toolbar class, then a plain CXTPToolBar. Either factory
    // may return null, and then nothing is added.
    std::unique_ptr<CXTPToolBar> bar = factory ? factory(this)
                                       : m_toolBarClass ? m_toolBarClass(this)
                                                        : std::make_unique<CXTPToolBar>(this);
    if (!bar)
        return nullptr;
    bar->SetCommandBars(this);
    bar->SetTitle(title);
    if (m_site) {
        bar->GetToolBar()->setParent(m_site);
        if (position == xtpBarFloating) {
            m_site->addToolBar(bar->GetToolBar());
            bar->GetToolBar()->setFloatable(true);
        } else {
            m_site->addToolBar(s_area(position), bar->GetToolBar());
        }
    }
    // The vector holds pointers, so the returned toolbar keeps its address when later calls make
    // the vector grow.
    m_toolBars.push_back(std::move(bar));
    return m_toolBars.back().get();
}

void CXTPCommandBars::AttachToolBar(CXTPToolBar* bar)
{
    // The bar must stay alive as long as these command bars poll or lay it out, because the stored
    // pointer is used without any further test.
    if (bar) {
        bar->SetCommandBars(this);
        m_attached.push_back(bar);
    }
}

CXTPToolBar* CXTPCommandBars::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_toolBars[std::size_t(index)].get() : nullptr;
}

void CXTPCommandBars::SetImageManager(std::unique_ptr<CXTPImageManager> manager)
{
    // Null gives a fresh manager, so GetImageManager has one to return whatever is passed. The
    // previous manager is deleted.
    m_imageManager = manager ? std::move(manager) : std::make_unique<CXTPImageManager>();
}

void CXTPCommandBars::RecalcFrameLayout()
{
    if (m_site)
        m_site->updateGeometry();
    for (CXTPToolBar* bar : m_attached)
        if (bar->GetToolBar())
            bar->GetToolBar()->updateGeometry();
}

void CXTPCommandBars::OnCommand(UINT id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

void CXTPCommandBars::OnUpdateCommand(UINT id, std::function<void(CXTPCmdUI&)> handler)
{
    m_updates[id] = std::move(handler);
}

bool CXTPCommandBars::Execute(UINT id)
{
    // The first taker ends the search: with a handler stored for the id, the owner is not asked.
    // An empty function counts as no handler here.
    if (const auto found = m_commands.find(id); found != m_commands.end() && found->second) {
        found->second();
        return true;
    }
    return m_owner && m_owner->OnCmdMsg(id);
}

CXTPCmdUI CXTPCommandBars::QueryState(UINT id)
{
    // Starts enabled and unchecked, so an update handler that only calls SetCheck leaves the
    // command enabled.
    CXTPCmdUI ui(id);
    if (const auto found = m_updates.find(id); found != m_updates.end() && found->second) {
        found->second(ui);
        return ui;
    }
    if (m_owner && m_owner->OnUpdateCmdUI(ui))
        return ui;
    // a command with a handler but no state rule is enabled; one without any handler is not
    ui.Enable(m_commands.count(id) > 0);
    return ui;
}

void CXTPCommandBars::UpdateBar(CXTPCommandBar* bar)
{
    if (!bar)
        return;
    CXTPControls* controls = bar->GetControls();
    for (int i = 0; i < controls->GetCount(); ++i) {
        CXTPControl* control = controls->GetAt(i);
        const XTPControlType type = control->GetType();
        // These kinds keep the state their own code gave them. A split button is not in the list,
        // because it runs a command of its own and needs that command's state.
        if (control->GetID() == 0 || type == xtpControlLabel || type == xtpControlCustom || type == xtpControlPopup ||
            type == xtpControlButtonPopup || type == xtpControlComboBox)
            continue;
        const CXTPCmdUI ui = QueryState(control->GetID());
        control->SetEnabled(ui.IsEnabled());
        if (ui.IsChecked() != control->GetChecked())
            control->SetChecked(ui.IsChecked());
    }
}

void CXTPCommandBars::UpdateCommands()
{
    // The menu bar is polled without a visibility test; toolbars are skipped while hidden.
    if (m_menuBar)
        UpdateBar(m_menuBar.get());
    for (const auto& bar : m_toolBars)
        if (bar->IsVisible())
            UpdateBar(bar.get());
    for (CXTPToolBar* bar : m_attached)
        if (bar->IsVisible())
            UpdateBar(bar);
}

CXTPControl* CXTPCommandBars::CreateControl(CXTPToolBar* bar, UINT id)
{
    CXTPCreateControl request;
    request.bar = bar;
    request.id = id;
    // The hook must both return true and set a control, which it has already added to the bar. If
    // it only changes the type, say to xtpControlLabel, the code below adds a control of that
    // type.
    if (m_onCreateControl && m_onCreateControl(request) && request.control)
        return request.control;
    return bar->GetControls()->Add(request.type, id);
}

void CXTPCommandBars::AfterCreateControl(CXTPControl* control)
{
    if (m_onAfterCreate && control)
        m_onAfterCreate(control);
}

void CXTPCommandBars::SetCustomizeMode(bool on)
{
    m_isCustomizeMode = on;
    // Cleared on entering and on leaving, so a new session does not begin with an old pick.
    m_customizeSelection = nullptr;
}

void CXTPCommandBars::BeginCustomizeDrag(CXTPControl* control)
{
    if (m_isCustomizeMode)
        m_customizeSelection = control;
}

bool CXTPCommandBars::ResetBar(CXTPToolBar* bar)
{
    // Only addresses are compared, so the bar is not dereferenced until it is known to be one of
    // ours.
    const bool known = std::any_of(m_toolBars.begin(), m_toolBars.end(), [bar](const auto& own) { return own.get() == bar; }) ||
                       std::find(m_attached.begin(), m_attached.end(), bar) != m_attached.end();
    if (!bar || !known)
        return false;
    // Runs while the old controls still exist, so the frame can look at them; its return value is
    // not used.
    if (m_onResetBar)
        m_onResetBar(bar);
    m_customizeSelection = nullptr; // it may have been one of the bar's controls
    bar->GetControls()->RemoveAll();
    // A bar with id 0 has no resource to load from and stays empty.
    if (bar->GetBarID() != 0)
        bar->LoadToolBar(bar->GetBarID());
    return true;
}
