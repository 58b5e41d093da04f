// CTabWindow: see CTabWindow.h.
#include "CTabWindow.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

// Wraps a QTabBar and decides which of its selection changes the owner hears about. An ordinary
// change reaches _currentChanged, which asks onChanging about the previous tab and then tells
// onChanged. The quiet methods raise m_quiet around the call because the bar signals
// synchronously. They then reread m_current, so the next change names the right previous tab.
CTabWindow::CTabWindow(QWidget* parent) : QWidget(parent), m_tabs(new QTabBar(this))
{
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { _currentChanged(index); });
}

void CTabWindow::selectQuietly(int index)
{
    m_quiet = true;
    m_tabs->setCurrentIndex(index);
    m_quiet = false;
    m_current = m_tabs->currentIndex();
}

int CTabWindow::addTabQuietly(const QString& caption)
{
    m_quiet = true;
    const int position = m_tabs->addTab(caption);
    m_quiet = false;
    // The first tab added to an empty bar becomes current, moving this from -1 to 0.
    m_current = m_tabs->currentIndex();
    return position;
}

int CTabWindow::insertTabQuietly(int index, const QString& caption)
{
    m_quiet = true;
    const int position = m_tabs->insertTab(index, caption);
    m_quiet = false;
    // Inserting at 0 while tab 1 is current shifts the current tab to 2.
    m_current = m_tabs->currentIndex();
    return position;
}

void CTabWindow::removeTabQuietly(int index)
{
    m_quiet = true;
    m_tabs->removeTab(index);
    m_quiet = false;
    m_current = m_tabs->currentIndex();
}

void CTabWindow::_currentChanged(int index)
{
    if (m_quiet)
        return;
    const int previous = m_current;
    // The bar has already switched when it signals, so a refusal must switch it back. With no
    // previous tab (-1) nobody is asked.
    if (previous >= 0 && previous != index && onChanging && !onChanging(previous)) {
        selectQuietly(previous); // refused: the current tab stays
        return;
    }
    m_current = index;
    if (onChanged)
        onChanged(index);
}

void CTabWindow::resizeEvent(QResizeEvent*)
{
    m_tabs->setGeometry(2, 0, std::max(width() - 4, 0), m_tabs->sizeHint().height());
}

void CTabWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel inside the tab row: a row 24 high gives a top of 23.
    const int top = m_tabs->sizeHint().height() - 1;
    frame.rect = QRect(0, top, width(), std::max(height() - top, 0));
    frame.tabBarSize = m_tabs->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
