/*
 * Addresses the panes of a QStatusBar by index through two parallel vectors, m_ids and m_panes,
 * which must change together. Create comes first; until then the pane methods do nothing or return
 * a failure or empty value. SetIndicators replaces the whole set, while AddIndicator inserts a
 * single pane. A null entry in m_panes sends text to the bar's own message area instead of a
 * label.
 */
#include "CXTPStatusBar.h"

#include <TextConv.h>

#include <QLabel>
#include <QMainWindow>

#include <algorithm>

CXTPStatusBar::~CXTPStatusBar()
{
    delete m_bar.data(); // null when the frame took it along already
}

bool CXTPStatusBar::Create(QMainWindow* frame, DWORD /*style*/, UINT id)
{
    if (!frame)
        return false;
    m_bar = new QStatusBar(frame); // see the destructor
    m_bar->setObjectName(QStringLiteral("KitStatusBar%1").arg(id));
    frame->setStatusBar(m_bar);
    m_id = id;
    return true;
}

bool CXTPStatusBar::Create(QWidget* parent, DWORD /*style*/, UINT id)
{
    if (!parent)
        return false;
    m_bar = new QStatusBar(parent); // see the destructor
    m_bar->setObjectName(QStringLiteral("KitStatusBar%1").arg(id));
    m_bar->setSizeGripEnabled(false); // a dialog's bar: the dialog has its own frame
    m_bar->adjustSize();
    m_id = id;
    return true;
}

bool CXTPStatusBar::AddIndicator(UINT id, int index)
{
    if (!m_bar)
        return false;
    // With three panes, index 10 becomes 3 (append) and -1 becomes 0.
    index = std::clamp(index, 0, GetCount());
    auto* pane = new QLabel(m_bar); // owned by the bar
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setFrameShadow(QFrame::Sunken);
    // Stretch 1 lets the separator take the spare width. Unlike in SetIndicators it gets a real
    // label here, so its text is not shown as a bar message.
    m_bar->insertPermanentWidget(index, pane, id == ID_SEPARATOR ? 1 : 0);
    m_ids.insert(m_ids.begin() + index, id);
    m_panes.insert(m_panes.begin() + index, QPointer<QLabel>(pane));
    return true;
}

void CXTPStatusBar::SetPaneWidth(int index, int width)
{
    if (!m_bar || index < 0 || index >= GetCount())
        return;
    QLabel* pane = m_panes[std::size_t(index)];
    if (!pane)
        return;
    // setFixedWidth sets both minimum and maximum, so both are reset to let the label size itself
    // again.
    if (width < 0) {
        pane->setMinimumWidth(0);
        pane->setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (m_ids[std::size_t(index)] == ID_SEPARATOR) {
        pane->setMinimumWidth(width); // stretches beyond it
    } else {
        pane->setFixedWidth(width);
    }
}

int CXTPStatusBar::GetPaneWidth(int index) const
{
    if (!m_bar || index < 0 || index >= GetCount())
        return -1;
    const QLabel* pane = m_panes[std::size_t(index)];
    return pane ? pane->width() : -1;
}

UINT CXTPStatusBar::GetItemID(int index) const
{
    return index < 0 || index >= GetCount() ? 0 : m_ids[std::size_t(index)];
}

bool CXTPStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!m_bar || (!ids && count > 0))
        return false;
    // Deleting a label also takes it out of the bar; null entries need no check.
    for (const QPointer<QLabel>& pane : m_panes)
        delete pane.data();
    m_panes.clear();
    // A negative count acts as 0 and leaves the bar without panes.
    m_ids.assign(ids, ids + std::max(count, 0));
    for (UINT indicator : m_ids) {
        if (indicator == ID_SEPARATOR) {
            // The null entry keeps the indexes aligned: ids 0, 5, 7 give null, label, label.
            m_panes.emplace_back(); // the bar's own message area
            continue;
        }
        auto* pane = new QLabel(m_bar); // owned by the bar
        m_bar->addPermanentWidget(pane);
        m_panes.emplace_back(pane);
    }
    return true;
}

void CXTPStatusBar::SetPaneText(int index, const CString& text)
{
    if (!m_bar || index < 0 || index >= GetCount())
        return;
    if (QLabel* pane = m_panes[std::size_t(index)])
        pane->setText(toQString(text.view()));
    else
        m_bar->showMessage(toQString(text.view()));
}

CString CXTPStatusBar::GetPaneText(int index) const
{
    if (!m_bar || index < 0 || index >= GetCount())
        return CString();
    if (QLabel* pane = m_panes[std::size_t(index)])
        return CString(fromQString(pane->text()));
    return CString(fromQString(m_bar->currentMessage()));
}

void CXTPStatusBar::SetVisible(bool visible)
{
    if (m_bar)
        m_bar->setVisible(visible);
}

bool CXTPStatusBar::IsVisible() const
{
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while its
    // window is not yet shown.
    return m_bar && !m_bar->isHidden();
}
