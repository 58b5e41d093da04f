// CColumn: a column of the results lists: a kit column with its 64-bit key
// (by which the lists find it) and the columns it belongs to, so a cell being
// compared can tell the sort direction (pinned rows stay last either way).
// User-interface thread.
#pragma once

#include <ViewHelpers.h>
#include <kit/CXTPReportColumn.h>

class CColumn : public CXTPReportColumn, public CEnumerableExt {
public:
    CColumn(std::uint64_t key, int itemIndex, const CString& caption, int width, const CXTPReportColumns* owner)
        : CXTPReportColumn(itemIndex, caption, width, true, -1, true, true), CEnumerableExt(key), m_owner(owner)
    {
    }
    bool isSortAscending() const { return !m_owner || m_owner->IsSortAscending(); }
    bool IsSortAscending() const override { return isSortAscending(); }

private:
    const CXTPReportColumns* m_owner; // the control's columns, which own this column
};
