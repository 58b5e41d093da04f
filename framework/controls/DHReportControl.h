// DHReportControl: the window of a dialog report grid: the kit's report
// control with single selection, focus on single cells, preview mode and
// in-place editing of the cells added as editable,
// the grid's 16 x 16 icons, and the grid's events: selection changes, check
// boxes that changed, link clicks and double clicks on cells, with the row's
// position in the records and the cell's position in its row. Tab leaves the
// report for the next control, Left and Right are kept from it. Every record
// and cell of the report is one the grid made (CDHReportRecord,
// CDHReportControlItem).
// User-interface thread.
#pragma once

#include "CDHReportControlItem.h"

#include <QIcon>

#include <functional>
#include <vector>

class DHReportControl : public CXTPReportControl {
    Q_OBJECT
public:
    explicit DHReportControl(QWidget* parent);

    // The icons the cells' icon indexes refer to.
    void SetIcons(std::vector<QIcon> icons) { m_icons = std::move(icons); }
    QIcon IconAt(int index) const;
    int IconCount() const { return int(m_icons.size()); }

    // Populates keeping the selected rows and the focused cell (a populate
    // with other records loses them): rows added or removed elsewhere leave
    // the others as they were.
    void PopulateKeepingSelection();

    std::function<void()> onSelectionChanged;
    std::function<void(int row, int index)> onItemStateChanged;
    std::function<void(int row, int index)> onItemClick;
    std::function<void(int row, int index)> onItemDoubleClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The row's position in the records and the cell's in its record (-1, -1: none).
    static std::pair<int, int> s_position(CXTPReportRow* row, CXTPReportRecordItem* item);
    void _onChecked(CXTPReportRow* row, CXTPReportRecordItem* item);
    bool _onPreviewKey(QKeyEvent* event);
    void _afterSpace();

    std::vector<QIcon> m_icons;
    bool m_isRestoringSelection = false;
};
