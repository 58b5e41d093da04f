/*
 * Keeps a bar's controls, title and icons in step with a window that the subclass supplies through
 * GetWidget. LoadMenuItems builds the controls and goes down into sub-menus, and RedrawBar later
 * walks the same tree to renew the icons. Code that touches the window tests it for null first.
 */
#include "CXTPCommandBar.h"

#include "CKitResources.h"
#include "CXTPCommandBars.h"

#include <TextConv.h>

#include <QWidget>

CXTPCommandBar::CXTPCommandBar(XTPBarType type, CXTPCommandBars* commandBars)
    : m_type(type), m_commandBars(commandBars), m_controls(this)
{
}

CXTPCommandBar::~CXTPCommandBar() = default;

void CXTPCommandBar::SetTitle(const CString& title)
{
    m_title = title;
    if (QWidget* window = GetWidget())
        window->setWindowTitle(toQString(title.view()));
}

bool CXTPCommandBar::IsVisible() const
{
    QWidget* window = GetWidget();
    // isHidden is asked rather than isVisible, so a bar counts as visible even while the window
    // around it is not yet on screen.
    return window && !window->isHidden();
}

void CXTPCommandBar::SetVisible(bool visible)
{
    if (QWidget* window = GetWidget())
        window->setVisible(visible);
}

void CXTPCommandBar::SetImageManager(std::unique_ptr<CXTPImageManager> manager)
{
    // The previous manager is destroyed here, and null puts the bar back on the shared icons. The
    // controls then have to fetch their icons again.
    m_imageManager = std::move(manager);
    RedrawBar();
}

QIcon CXTPCommandBar::GetIcon(UINT commandId) const
{
    if (m_imageManager && m_imageManager->hasIcon(commandId))
        return m_imageManager->getIcon(commandId);
    if (m_commandBars && m_commandBars->GetImageManager()->hasIcon(commandId))
        return m_commandBars->GetImageManager()->getIcon(commandId);
    // The global manager is the last resort and is not asked hasIcon first.
    return CXTPImageManager::global().getIcon(commandId);
}

void CXTPCommandBar::SetIconSize(QSize size)
{
    // Only the size is recorded here; nothing is repainted.
    m_iconSize = size;
}

void CXTPCommandBar::LoadMenuItems(const std::vector<CKitMenuItem>& items)
{
    bool group = false;
    for (const CKitMenuItem& item : items) {
        if (item.isSeparator) {
            group = true;
            continue;
        }
        CXTPControl* control = m_controls.Add(item.isPopup() ? xtpControlPopup : xtpControlButton, item.id, item.text);
        // the status bar shows the command's description while the entry is selected
        if (const auto texts = item.id ? CKitResources::instance().commandTexts(item.id) : std::nullopt)
            control->SetDescription(texts->description);
        // A separator makes no control but marks the next one. The new control is already counted,
        // so the first in an empty bar starts no group: separator, Open, separator, separator,
        // Exit gives one group start, at Exit. A separator at the end has no effect.
        control->SetBeginGroup(group && m_controls.GetCount() > 1);
        group = false;
        if (item.isPopup())
            control->GetCommandBar()->LoadMenuItems(item.popup);
    }
}

void CXTPCommandBar::RedrawBar()
{
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControl* control = m_controls.GetAt(i);
        control->RefreshIcon();
        if (CXTPCommandBar* popup = control->GetCommandBar())
            popup->RedrawBar();
    }
    if (QWidget* window = GetWidget())
        window->update();
}
