// What the results lists' own cells share when they draw: the selection
// background, the text colour and a one-line caption. User-interface thread.
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <QColor>
#include <QRect>

class QPainter;
class QString;

// Fills the selection background when the row is selected; the colour for text on it.
QColor drawCellBackground(const CXTPReportDrawArgs& args);

// One line of text in rect, elided at the right when it does not fit,
// centred vertically and aligned as the flags say (horizontally).
void drawCellText(QPainter& painter, const QRect& rect, const QColor& color, const QString& text, int alignment);

// A text cell drawn by itself, not through the style's item drawing (which
// lays its text out several times over): the selection background and the
// caption 2 pixels in from the cell's edges, in the column's alignment.
void drawCellCaption(const CXTPReportDrawArgs& args, const QString& caption);

// A cell's Draw that draws its own caption so; false (the kit draws it) without a painter.
bool drawOwnCaption(const CXTPReportRecordItem& item, const CXTPReportDrawArgs& args);
