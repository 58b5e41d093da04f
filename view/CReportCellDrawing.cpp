#include "CReportCellDrawing.h"

#include "CColumn.h"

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

bool isColumnSortAscending(CXTPReportColumn* column)
{
    const auto* ours = dynamic_cast<const CColumn*>(column);
    return !ours || ours->isSortAscending();
}

bool comparePinned(bool thisPinned, bool otherPinned, CXTPReportColumn* column, int* result)
{
    if (thisPinned == otherPinned && !thisPinned)
        return false;
    const int last = isColumnSortAscending(column) ? 1 : -1;
    if (thisPinned && otherPinned)
        *result = 0;
    else
        *result = thisPinned ? last : -last;
    return true;
}
