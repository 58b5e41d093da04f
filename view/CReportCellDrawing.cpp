/*
 * Draws a list cell in two steps: the selection fill, which also yields the text colour, and then
 * one elided line of text in that colour. drawOwnCaption fetches the item's caption and hands it
 * to drawCellCaption, which runs both steps.
 */
#include "CReportCellDrawing.h"

#include <kit/CXTPReportColumn.h>
#include <TextConv.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

QColor drawCellBackground(const CXTPReportDrawArgs& args)
{
    const QPalette palette = QApplication::palette();
    if (args.isSelected) {
        args.painter->fillRect(args.rect, palette.color(QPalette::Highlight));
        return palette.color(QPalette::HighlightedText);
    }
    // An unselected cell is not filled, so what is already painted beneath it stays.
    return palette.color(QPalette::Text);
}

void drawCellText(QPainter& painter, const QRect& rect, const QColor& color, const QString& text, int alignment)
{
    painter.setPen(color);
    // Keeps only the horizontal flags, as the text is centred vertically whatever the caller
    // passes.
    const int horizontal = alignment & Qt::AlignHorizontal_Mask;
    painter.drawText(rect, horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, rect.width()));
}

bool drawOwnCaption(const CXTPReportRecordItem& item, const CXTPReportDrawArgs& args)
{
    if (!args.painter)
        return false;
    drawCellCaption(args, toQString(item.GetCaption(args.column).view()));
    return true;
}

void drawCellCaption(const CXTPReportDrawArgs& args, const QString& caption)
{
    const QColor text = drawCellBackground(args);
    drawCellText(*args.painter, args.rect.adjusted(2, 0, -2, 0), text, caption,
                 args.column ? args.column->GetAlignment() : int(Qt::AlignLeft));
}
