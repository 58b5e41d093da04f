// CGalleryImageLabelItem: a gallery row's data and drawing.
#include "CGalleryImageLabelItem.h"

#include "TrelliqItems.h"

#include <kit/CXTPPaintManager.h>

#include <QPainter>
#include <QPalette>

// Holds a gallery row's caption, icon id and label flag, and paints the row from them in the
// colours of the palette it is given. The caption also goes to the list item as its text and
// tooltip, so a name that draw() cuts short can still be read in full.
CGalleryImageLabelItem::CGalleryImageLabelItem(const QString& caption, UINT imageId)
    : QListWidgetItem(caption), m_caption(caption), m_imageId(imageId)
{
    setToolTip(caption);
}

void CGalleryImageLabelItem::draw(QPainter& painter, const QRect& rect, bool isSelected, bool isEnabled,
                                  const QPalette& palette) const
{
    painter.save();
    painter.fillRect(rect, isSelected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    if (isSelected) {
        painter.setPen(palette.color(QPalette::Highlight).darker(130));
        // A one-pixel outline covers one pixel more than the rectangle's size, hence the -1: a row
        // 100 wide gets a 99 wide outline that stays inside it.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // Id 0 stands for no icon; the name keeps its indent, so the names line up.
    const QIcon icon = m_imageId ? trelliqIconOf(m_imageId) : QIcon();
    if (!icon.isNull())
        icon.paint(&painter, QRect(rect.left() + 3, rect.top() + 2, 16, 16), Qt::AlignCenter,
                   isEnabled ? QIcon::Normal : QIcon::Disabled);
    QFont font = CXTPPaintManager::instance().GetRegularFont();
    font.setBold(m_isLabel);
    painter.setFont(font);
    // Disabled is tested first and so wins over selected.
    const QColor textColor = !isEnabled ? palette.color(QPalette::Disabled, QPalette::Text)
                             : isSelected ? palette.color(QPalette::HighlightedText)
                                          : palette.color(QPalette::Text);
    painter.setPen(textColor);
    const QRect textRect(rect.left() + 26, rect.top(), rect.width() - 26, rect.height());
    const QString text = painter.fontMetrics().elidedText(m_caption, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.restore();
}
