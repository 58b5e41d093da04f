/*
 * Turns a toolbar resource into controls on a QToolBar and keeps the icon size of the base class
 * and the widget equal. The widget exists from construction on, and CreateToolBar only gives it a
 * parent, a name and an identifier.
 */
#include "CXTPToolBar.h"

#include "CKitResources.h"
#include "CXTPCommandBars.h"

#include <TextConv.h>

CXTPToolBar::CXTPToolBar(CXTPCommandBars* commandBars)
    : CXTPCommandBar(xtpBarTypeNormal, commandBars), m_toolBar(new QToolBar) // see the destructor
{
    m_toolBar->setIconSize(GetIconSize());
    m_toolBar->setObjectName(QStringLiteral("KitToolBar"));
}

CXTPToolBar::~CXTPToolBar()
{
    delete m_toolBar.data(); // null when its parent took it along already
}

bool CXTPToolBar::CreateToolBar(DWORD /*style*/, QWidget* parent, UINT id)
{
    if (!parent || !m_toolBar)
        return false;
    m_barId = id;
    m_toolBar->setParent(parent);
    m_toolBar->setObjectName(QStringLiteral("KitToolBar%1").arg(id));
    // setParent hides the widget, so it must be shown again.
    m_toolBar->show();
    return true;
}

bool CXTPToolBar::LoadToolBar(UINT resourceId)
{
    const CKitToolbarResource* resource = CKitResources::instance().toolbar(resourceId);
    if (!resource)
        return false;
    m_barId = resourceId;
    SetIconSize(QSize(resource->buttonSize, resource->buttonSize));
    // Remembers a 0 until the next control. For 0, 11, 12, 0, 13 on an empty bar only 13 begins a
    // group, since nothing precedes 11; repeated zeros count once.
    bool group = false;
    for (UINT command : resource->buttons) {
        if (command == 0) {
            group = true;
            continue;
        }
        // The command bars may supply their own control; a plain button is the fallback.
        CXTPControl* control = GetCommandBars() ? GetCommandBars()->CreateControl(this, command) : nullptr;
        if (!control)
            control = GetControls()->Add(xtpControlButton, command);
        if (const auto texts = CKitResources::instance().commandTexts(command)) {
            // A caption set during creation is kept, while tooltip and description are
            // overwritten.
            if (control->GetCaption().IsEmpty())
                control->SetCaption(texts->tooltip);
            control->SetTooltip(texts->tooltip);
            control->SetDescription(texts->description);
        }
        control->SetBeginGroup(group && GetControls()->GetCount() > 1);
        group = false;
        // Called last, so the hook sees the finished texts and group flag and can override them.
        if (GetCommandBars())
            GetCommandBars()->AfterCreateControl(control);
    }
    RedrawBar();
    return true;
}

void CXTPToolBar::SetIconSize(QSize size)
{
    CXTPCommandBar::SetIconSize(size);
    if (m_toolBar)
        m_toolBar->setIconSize(size);
}

QSize CXTPToolBar::CalcDockingLayout(int length, DWORD /*mode*/) const
{
    if (!m_toolBar)
        return QSize();
    (void)length; // one row always: the bar is never wrapped (hide-wrap)
    return m_toolBar->sizeHint();
}
