// CTrelliqContainerWnd: the bar's window and the operations of the bar object.
#include "CTrelliqContainerWnd.h"

#include "TrelliqItems.h"

#include <HandleTable.h>

#include <QApplication>
#include <QPalette>

namespace {

COLORREF windowColor()
{
    const QColor color = QApplication::instance() ? QApplication::palette().color(QPalette::Base) : QColor(Qt::white);
    return makeColorRef(color.red(), color.green(), color.blue());
}

} // namespace

CTrelliqContainerWnd::CTrelliqContainerWnd() : m_backgroundColor(windowColor()) {}

CTrelliqContainerWnd::~CTrelliqContainerWnd() { destroy(); }

bool CTrelliqContainerWnd::create(HWND parent)
{
    if (m_window)
        return true;
    QWidget* host = CHandleTable::instance().window(parent);
    if (!host)
        return false;
    auto* window = new QWidget(host); // owned by the host's window
    window->setObjectName(QStringLiteral("TrelliqContainer"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setGeometry(host->rect());
    window->show();
    m_window = window;
    return true;
}

void CTrelliqContainerWnd::destroy()
{
    delete m_window.data();
    m_window = nullptr;
}

HWND CTrelliqContainerWnd::windowHandle() const
{
    return m_window ? CHandleTable::instance().windowHandle(m_window) : 0;
}

void CTrelliqContainerWnd::update()
{
    if (!m_window)
        return;
    m_window->update();
}

void CTrelliqContainerWnd::setSupport(ITrelliqSupport* support) { m_support = support; }

void CTrelliqContainerWnd::setBackgroundColor(COLORREF color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    if (m_window)
        m_window->update();
}

void CTrelliqContainerWnd::openDrivesMenu()
{
    if (!m_support || (m_flags & kTrelliqNoDrivesButton))
        return;
    CComPtr<IContextMenu> menu;
    if (FAILED(m_support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IContextMenu, reinterpret_cast<void**>(&menu))) ||
        !menu)
        return;
    const QPoint anchor = m_window ? m_window->mapToGlobal(QPoint(2, m_window->height())) : QPoint();
    m_tracker.show(windowHandle(), anchor, menu);
}

void CTrelliqContainerWnd::setEditMode(bool isOn)
{
    if (!m_window)
        return;
    m_isEditMode = isOn;
}
