#include "CReportCellDrawing.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

QColor drawCellBackground(const CXTPReportDrawArgs& args)
{
    const QPalette palette = QApplication::palette();
    if (args.isSelected) {
        args.painter->fillRect(args.rect, palette.color(QPalette::Highlight));
        return palette.color(QPalette::HighlightedText);
    }
    return palette.color(QPalette::Text);
}
