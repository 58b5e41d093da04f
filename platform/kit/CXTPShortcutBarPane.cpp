/*
 * Stacks captioned windows top to bottom in a pane and paints the strips above them.
 * RepositionItems places the windows and runs after an item is added, after a caption is shown or
 * hidden, and after a height or the pane's size changes. paintEvent walks the same items and
 * repeats the same strip arithmetic, so a change to one walk must be made in the other too.
 */
#include "CXTPShortcutBarPane.h"

#include "CXTPShortcutBar.h"

#include <TextConv.h>

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

CXTPShortcutBarPaneItem::CXTPShortcutBarPaneItem(CXTPShortcutBarPane* pane, const CString& caption,
                                                 QWidget* window, int height)
    : m_pane(pane), m_caption(caption), m_window(window), m_height(height)
{
}

void CXTPShortcutBarPaneItem::SetHeight(int height)
{
    m_height = std::max(height, 0);
    m_pane->RepositionItems();
}

void CXTPShortcutBarPaneItem::ShowCaption(bool show)
{
    m_captionVisible = show;
    m_pane->RepositionItems();
}

CXTPShortcutBarPane::CXTPShortcutBarPane() : QWidget(nullptr) {}

CXTPShortcutBarPane::~CXTPShortcutBarPane() = default;

bool CXTPShortcutBarPane::Create(const CString& caption, CXTPShortcutBar* bar)
{
    m_caption = caption;
    if (bar)
        bar->adoptClient(this);
    return true;
}

void CXTPShortcutBarPane::SetCaption(const CString& caption)
{
    m_caption = caption;
    update();
}

void CXTPShortcutBarPane::ShowCaption(bool show)
{
    m_captionVisible = show;
    RepositionItems();
}

CXTPShortcutBarPaneItem* CXTPShortcutBarPane::AddItem(const CString& caption, QWidget* window, int height)
{
    if (window && window->parentWidget() != this)
        window->setParent(this);
    // Changing a widget's parent hides it, so the window has to be shown explicitly.
    if (window)
        window->show();
    // Held by unique_ptr, so the pointer returned here stays valid when the vector grows.
    m_items.push_back(std::make_unique<CXTPShortcutBarPaneItem>(this, caption, window, height));
    RepositionItems();
    return m_items.back().get();
}

CXTPShortcutBarPaneItem* CXTPShortcutBarPane::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

// Follows the pane's font: a font 16 pixels high gives a 24 pixel main strip, and the item strips,
// 2 pixels lower, get 22.
int CXTPShortcutBarPane::_captionHeight() const { return fontMetrics().height() + 8; }

void CXTPShortcutBarPane::RepositionItems()
{
    int y = m_captionVisible ? _captionHeight() : 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const CXTPShortcutBarPaneItem& item = *m_items[i];
        if (item.IsCaptionVisible())
            y += _captionHeight() - 2;
        const bool last = i + 1 == m_items.size();
        // The last item's own height is ignored. With those strips, a pane 300 high and a first
        // item of 100, the first window starts at 46 and the last at 168 with 132 left. A pane
        // that is too short gives it 0, not a negative height.
        const int height = last ? std::max(this->height() - y, 0) : item.GetHeight();
        // The pointer turns null when the window's maker destroys it; the item still keeps its
        // space in the stack.
        if (QWidget* window = item.GetWindow())
            window->setGeometry(0, y, width(), height);
        y += height;
    }
    update();
}

void CXTPShortcutBarPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RepositionItems();
}

void CXTPShortcutBarPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const auto strip = [&](const QRect& area, const CString& text, bool main) {
        const QColor base = palette().color(main ? QPalette::Button : QPalette::Window);
        QLinearGradient fill(area.topLeft(), area.bottomLeft());
        fill.setColorAt(0, base.lighter(110));
        fill.setColorAt(1, base.darker(108));
        painter.fillRect(area, fill);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        QFont bold = font();
        bold.setBold(main);
        painter.setFont(bold);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(area.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         toQString(text.view()));
    };
    int y = 0;
    if (m_captionVisible) {
        strip(QRect(0, 0, width(), _captionHeight()), m_caption, true);
        y = _captionHeight();
    }
    for (const auto& item : m_items) {
        if (item->IsCaptionVisible()) {
            strip(QRect(0, y, width(), _captionHeight() - 2), item->GetCaption(), false);
            y += _captionHeight() - 2;
        }
        // For the last item this may differ from the height it was given, but no strip is drawn
        // after it.
        y += item->GetHeight();
    }
}
