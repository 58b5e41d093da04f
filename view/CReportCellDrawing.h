// What the results lists' own cells share when they draw and compare: the
// selection background, the text colour, and the pinned rule that keeps a
// pinned row (the drives summary) last in either sort direction.
// User-interface thread.
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <QColor>

// Fills the selection background when the row is selected; the colour for text on it.
QColor drawCellBackground(const CXTPReportDrawArgs& args);
// The sort direction of a column of ours (ascending for any other column).
bool isColumnSortAscending(CXTPReportColumn* column);
// The pinned rule: true with the result in *result when either cell is pinned
// (1 for this pinned in an ascending sort, -1 descending; the opposite when
// only the other is); false when neither is.
bool comparePinned(bool thisPinned, bool otherPinned, CXTPReportColumn* column, int* result);
