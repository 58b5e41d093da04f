// CMyTreeShellCtrl: the receiver of the tree's chosen folders and the pane
// window's border.
#include "CMyTreeShellCtrl.h"

#include <kit/CXTPPaintManager.h>

#include <QLayout>
#include <QPainter>

namespace {

// The kit's colour of pane borders.
constexpr UINT kPaneBorderColour = 52;

} // namespace

void CMyTreeShellCtrl::setNotify(INotify* receiver)
{
    m_current = receiver;
    m_saved = receiver;
}

void CMyTreeShellCtrl::enableNotify(bool enable)
{
    if (!enable) {
        if (m_current) {
            m_saved = m_current;
            m_current = nullptr;
        }
        return;
    }
    if (!m_current) {
        m_current = m_saved;
        m_saved = nullptr;
    }
}

void CMyTreeShellCtrl::onBrowseFolder(BSTR path)
{
    if (!m_current)
        return; // the program's own selection: the view already shows it
    m_current->onSelectFolder(CString(path ? KvBstrToUtf8(path).c_str() : ""));
}

template <class T>
CDockPaneWnd<T>::CDockPaneWnd(QWidget* parent) : T(parent)
{
    T::setFont(CXTPPaintManager::instance().GetRegularFont());
    if (QLayout* layout = T::layout())
        layout->setContentsMargins(1, 1, 1, 1); // room for the border
}

template <class T>
void CDockPaneWnd<T>::paintEvent(QPaintEvent* event)
{
    T::paintEvent(event);
    QPainter painter(this);
    painter.setPen(CXTPPaintManager::instance().GetXtremeColor(kPaneBorderColour));
    painter.drawRect(T::rect().adjusted(0, 0, -1, -1));
}

template class CDockPaneWnd<CMyTreeShellCtrl>;
