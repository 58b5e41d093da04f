// What the results lists' own cells share when they draw: the selection
// background and the text colour. User-interface thread.
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <QColor>

// Fills the selection background when the row is selected; the colour for text on it.
QColor drawCellBackground(const CXTPReportDrawArgs& args);
