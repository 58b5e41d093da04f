/*
 * Presents one bar control through two QActions, a separator for the group start and the control
 * itself, whose kind is fixed by the type at construction. Setters keep the value in a member or
 * in the action and push it to whatever shows it. A toolbar's button exists only after the action
 * has been inserted, so style and width are stored first and applied by ApplyButtonLook, which
 * does nothing until then. A trigger goes through Execute to the parent's command bars, and they
 * send enabled and checked states back through SetEnabled and SetChecked.
 */
#include "CXTPControl.h"

#include "CXTPCommandBar.h"
#include "CXTPCommandBars.h"
#include "CXTPPopupBar.h"

#include <TextConv.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

CXTPControl::CXTPControl(CXTPCommandBar* parent, XTPControlType type, UINT id)
    : m_parent(parent), m_type(type), m_id(id), m_separator(std::make_unique<QAction>())
{
    m_separator->setSeparator(true);
    // Stays hidden until SetBeginGroup asks for it, so each control can carry a separator without
    // showing one.
    m_separator->setVisible(false);
    // Labels, combos and custom controls must get a QWidgetAction here: later methods test only
    // m_type before they cast m_action to that class. A new type that shows a widget has to be
    // added in both places.
    if (type == xtpControlLabel) {
        auto action = std::make_unique<QWidgetAction>(nullptr);
        auto* label = new QLabel; // owned by the action from here on
        label->setObjectName(QStringLiteral("KitLabel%1").arg(id));
        label->setContentsMargins(4, 0, 4, 0);
        action->setDefaultWidget(label);
        m_action = std::move(action);
    } else if (type == xtpControlComboBox) {
        auto action = std::make_unique<QWidgetAction>(nullptr);
        // Qt emits activated only when the user chooses an entry, so filling the list or setting
        // the index from code runs no command.
        auto* combo = new QComboBox; // owned by the action from here on
        combo->setObjectName(QStringLiteral("KitCombo%1").arg(id));
        // choosing an entry runs the control's command, as a combo in a bar reports its change
        QObject::connect(combo, &QComboBox::activated, combo, [this](int) { Execute(); });
        action->setDefaultWidget(combo);
        m_action = std::move(action);
    } else if (type == xtpControlCustom) {
        // Has no widget until SetCustomWidget supplies one, so GetCustomWidget returns null before
        // that.
        m_action = std::make_unique<QWidgetAction>(nullptr);
    } else {
        m_action = std::make_unique<QAction>();
    }
    m_action->setObjectName(QStringLiteral("KitControl%1").arg(id));
    if (type == xtpControlPopup || type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup) {
        // The popup shares the parent's command bars, so its items run through the same handlers
        // as the bar's own controls. Without a parent they have nowhere to send a command.
        m_popup = std::make_unique<CXTPPopupBar>(parent ? parent->GetCommandBars() : nullptr);
        m_action->setMenu(m_popup->GetMenu());
    }
    QObject::connect(m_action.get(), &QAction::triggered, m_action.get(), [this] {
        // a popup's own action only opens it; a split button runs its command too
        if (m_type != xtpControlPopup && m_type != xtpControlButtonPopup)
            Execute();
    });
    // Sets the icon only; the button does not exist yet, and CXTPControls::Add calls
    // ApplyButtonLook again after inserting the action.
    RefreshIcon();
}

CXTPControl::~CXTPControl() = default;

CXTPCommandBar* CXTPControl::GetCommandBar() const
{
    // Null unless the constructor made a popup, which it does for the three popup types.
    return m_popup.get();
}

void CXTPControl::SetCaption(const CString& caption)
{
    m_caption = caption;
    _syncText();
}

void CXTPControl::SetTooltip(const CString& tooltip)
{
    m_tooltip = tooltip;
    _syncText();
}

void CXTPControl::SetDescription(const CString& description)
{
    m_description = description;
    m_action->setStatusTip(toQString(description.view()));
}

// Both texts are set together because the tooltip falls back to the caption. With caption "&Open"
// and no tooltip, the action's text keeps the mnemonic mark while the icon text and tooltip read
// "Open".
void CXTPControl::_syncText()
{
    const QString caption = toQString(m_caption.view());
    m_action->setText(caption);
    m_action->setIconText(QString(caption).remove(QLatin1Char('&')));
    m_action->setToolTip(m_tooltip.IsEmpty() ? QString(caption).remove(QLatin1Char('&')) : toQString(m_tooltip.view()));
    if (m_popup)
        m_popup->GetMenu()->setTitle(caption);
    if (m_type == xtpControlLabel)
        if (auto* label = qobject_cast<QLabel*>(static_cast<QWidgetAction*>(m_action.get())->defaultWidget()))
            label->setText(QString(caption).remove(QLatin1Char('&')));
}

void CXTPControl::SetVisible(bool visible)
{
    m_isVisible = visible;
    _syncVisibility();
}

void CXTPControl::SetBeginGroup(bool beginGroup)
{
    m_beginGroup = beginGroup;
    _syncVisibility();
}

void CXTPControl::_syncVisibility()
{
    m_action->setVisible(m_isVisible);
    // The separator follows the control, so hiding the first control of a group hides its line
    // too.
    m_separator->setVisible(m_isVisible && m_beginGroup);
}

bool CXTPControl::GetEnabled() const
{
    return m_action->isEnabled();
}

void CXTPControl::SetEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}

bool CXTPControl::GetChecked() const
{
    return m_action->isChecked();
}

void CXTPControl::SetChecked(bool checked)
{
    // The action must be checkable before a check can show. Once it is, it stays so:
    // SetChecked(true) and then SetChecked(false) leaves a checkable, unchecked action, while
    // SetChecked(false) on a plain button keeps it plain.
    m_action->setCheckable(checked || m_action->isCheckable());
    m_action->setChecked(checked);
}

void CXTPControl::SetStyle(XTPButtonStyle style)
{
    m_style = style;
    ApplyButtonLook();
}

void CXTPControl::SetItemDefault(bool isDefault)
{
    m_isDefault = isDefault;
    QFont font = m_action->font();
    font.setBold(isDefault);
    m_action->setFont(font);
    // A label is a widget with its own font and does not follow the action's, so it is made bold
    // separately.
    if (m_type == xtpControlLabel)
        if (QWidget* label = static_cast<QWidgetAction*>(m_action.get())->defaultWidget()) {
            QFont labelFont = label->font();
            labelFont.setBold(isDefault);
            label->setFont(labelFont);
        }
}

void CXTPControl::SetWidth(int width)
{
    m_width = width;
    // Controls that show a widget take the width directly; buttons get it from ApplyButtonLook.
    if (QWidget* custom = GetCustomWidget(); custom && width > 0)
        custom->setFixedWidth(width);
    ApplyButtonLook();
}

void CXTPControl::SetCustomWidget(std::unique_ptr<QWidget> widget)
{
    // On this return the widget is deleted with its unique_ptr, so the caller must not go on using
    // it.
    if (m_type != xtpControlCustom || !widget)
        return;
    // a window asks an action for its widget when the action is inserted: put it in again
    QWidget* window = m_parent ? m_parent->GetWidget() : nullptr;
    // Remembers the follower so the action returns to its old place. In the order separator,
    // control, next separator, the control is at 1 and next is the action at 2; for the last
    // action next stays null, which appends.
    QAction* next = nullptr;
    if (window) {
        const QList<QAction*> actions = window->actions();
        const qsizetype at = actions.indexOf(m_action.get());
        if (at >= 0) {
            next = at + 1 < actions.size() ? actions[at + 1] : nullptr;
            window->removeAction(m_action.get());
        } else {
            // The action is not in the window yet; CXTPControls::Add will insert it, so nothing is
            // put back here.
            window = nullptr;
        }
    }
    static_cast<QWidgetAction*>(m_action.get())->setDefaultWidget(widget.release()); // the action owns it now
    if (m_width > 0)
        GetCustomWidget()->setFixedWidth(m_width);
    if (window)
        window->insertAction(next, m_action.get());
}

QComboBox* CXTPControl::GetComboBox() const
{
    return m_type == xtpControlComboBox ? qobject_cast<QComboBox*>(GetCustomWidget()) : nullptr;
}

QWidget* CXTPControl::GetCustomWidget() const
{
    // Guards the cast below: only these three types have a QWidgetAction.
    if (m_type != xtpControlCustom && m_type != xtpControlLabel && m_type != xtpControlComboBox)
        return nullptr;
    return static_cast<QWidgetAction*>(m_action.get())->defaultWidget();
}

void CXTPControl::Execute()
{
    // Id 0 marks a control without a command, and a control outside any command bars has no route;
    // both do nothing.
    if (m_parent && m_parent->GetCommandBars() && m_id != 0)
        m_parent->GetCommandBars()->Execute(m_id);
}

std::unique_ptr<CXTPControl> CXTPControl::Clone(CXTPCommandBar* parent) const
{
    // The copy is not in any bar yet; the caller hands it to CXTPControls::Add of the parent named
    // here.
    auto copy = std::make_unique<CXTPControl>(parent, m_type, m_id);
    copy->CopyFrom(*this);
    return copy;
}

void CXTPControl::CopyFrom(const CXTPControl& other)
{
    // Goes through the setters, not the members, so the copy's actions are updated as well.
    // Visibility, enabled and checked state and a custom widget are not carried over.
    SetCaption(other.m_caption);
    SetTooltip(other.m_tooltip);
    SetDescription(other.m_description);
    SetBeginGroup(other.m_beginGroup);
    SetFlags(other.m_flags);
    SetStyle(other.m_style);
    if (other.m_width > 0)
        SetWidth(other.m_width);
    // Each item is cloned with this popup as its parent, not the source's. Clone calls CopyFrom
    // again, so nested popups are copied to any depth.
    if (m_popup && other.m_popup) {
        const CXTPControls* items = other.m_popup->GetControls();
        for (int i = 0; i < items->GetCount(); ++i)
            m_popup->GetControls()->Add(items->GetAt(i)->Clone(m_popup.get()));
    }
}

void CXTPControl::RefreshIcon()
{
    // These types show a widget instead of a button, so they take no icon.
    if (m_type == xtpControlLabel || m_type == xtpControlCustom || m_type == xtpControlComboBox)
        return;
    const QIcon icon = m_parent ? m_parent->GetIcon(m_id) : QIcon();
    m_action->setIcon(icon);
    // The automatic style depends on whether there is an icon, so it has to be worked out again
    // after a change.
    ApplyButtonLook();
}

void CXTPControl::ApplyButtonLook()
{
    auto* bar = m_parent ? qobject_cast<QToolBar*>(m_parent->GetWidget()) : nullptr;
    if (!bar)
        return;
    // The toolbar makes the button when the action is inserted; before that, or for an action
    // showing its own widget, there is no QToolButton to style.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(m_action.get()));
    if (!button)
        return;
    switch (m_style) {
    case xtpButtonCaption:
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    case xtpButtonIcon:
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case xtpButtonIconAndCaption:
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    case xtpButtonAutomatic:
        // a toolbar button shows its icon, or its caption when it has none
        button->setToolButtonStyle(m_action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        break;
    }
    // A button popup opens its menu wherever it is pressed; a split button opens it from the arrow
    // only, leaving the main part to run the command.
    if (m_type == xtpControlButtonPopup)
        button->setPopupMode(QToolButton::InstantPopup);
    else if (m_type == xtpControlSplitButtonPopup)
        button->setPopupMode(QToolButton::MenuButtonPopup);
    if (m_width > 0)
        button->setFixedWidth(m_width);
}
