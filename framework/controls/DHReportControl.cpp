// DHReportControl: see DHReportControl.h.
#include "DHReportControl.h"

#include <QKeyEvent>

#include <algorithm>
#include <unordered_set>

// Sets up the kit's grid and turns its notices into the owner's callbacks, which get positions
// instead of row and cell pointers. Check changes pass through a remembered state on each cell, so
// the kit's notice and the Space handling do not report the same state twice. Keys are seen first
// by the preview handler, then by keyPressEvent, which lets the kit act before adding the row-wide
// meaning of Space. Repopulating mutes selection callbacks while the old selection is put back.
DHReportControl::DHReportControl(QWidget* parent) : CXTPReportControl(parent)
{
    setObjectName(QStringLiteral("DHReportControl"));
    SetMultipleSelection(false);
    FocusSubItems(true);
    EnableCheckboxCells(true);
    AllowEdit(true); // the cells a script adds as editable
    EnablePreviewMode(true);
    AllowColumnRemove(false);
    AllowColumnReorder(false);
    SetSelectionChangedHandler([this] {
        if (onSelectionChanged && !m_isRestoringSelection)
            onSelectionChanged();
    });
    SetItemCheckedHandler([this](CXTPReportRow* row, CXTPReportRecordItem* item) { _onChecked(row, item); });
    SetHyperlinkHandler([this](CXTPReportRow* row, CXTPReportRecordItem* item, int) {
        const auto [rowIndex, index] = s_position(row, item);
        if (index >= 0 && onItemClick)
            onItemClick(rowIndex, index);
    });
    SetDoubleClickHandler([this](CXTPReportRow* row, CXTPReportRecordItem* item) {
        const auto [rowIndex, index] = s_position(row, item);
        if (index >= 0 && onItemDoubleClick)
            onItemDoubleClick(rowIndex, index);
    });
    SetPreviewKeyDownHandler([this](QKeyEvent* event) { return _onPreviewKey(event); });
}

void DHReportControl::PopulateKeepingSelection()
{
    // Records are remembered instead of rows, because Populate sets the rows up anew; each record
    // is then looked up again to find its row.
    std::vector<const CXTPReportRecord*> selected;
    for (int i = 0; i < GetSelectedRows()->GetCount(); ++i)
        selected.push_back(GetSelectedRows()->GetAt(i)->GetRecord());
    const CXTPReportRow* focusedRow = GetFocusedRow();
    const CXTPReportRecord* focused = focusedRow ? focusedRow->GetRecord() : nullptr;
    // Read before Populate, which can lose the current index. With no current cell it is -1, and
    // the later std::max turns that into column 0.
    const int focusedColumn = currentIndex().column();
    m_isRestoringSelection = true; // the selection does not change for scripts
    Populate();
    // the records kept are those still in the report (a removed one is gone)
    std::unordered_set<const CXTPReportRecord*> records;
    for (int i = 0; i < GetRecords()->GetCount(); ++i)
        records.insert(GetRecords()->GetAt(i));
    // Only compares addresses, so a remembered record that has since been removed is never
    // dereferenced.
    const auto stillThere = [&records](const CXTPReportRecord* record) { return records.count(record) > 0; };
    // NoUpdate moves the focus without touching the selection, which the loop below restores
    // separately. A record can be present yet have no row, hence the second test.
    if (focused && stillThere(focused))
        if (CXTPReportRow* row = GetRows()->Find(focused))
            selectionModel()->setCurrentIndex(GetModel()->index(row->GetIndex(), std::max(focusedColumn, 0)),
                                              QItemSelectionModel::NoUpdate);
    for (const CXTPReportRecord* record : selected)
        if (stillThere(record))
            if (CXTPReportRow* row = GetRows()->Find(record))
                GetSelectedRows()->Add(row);
    m_isRestoringSelection = false;
}

// Any index outside the list, such as -1, gives a null icon, so callers need no range check.
QIcon DHReportControl::IconAt(int index) const
{
    return index >= 0 && index < int(m_icons.size()) ? m_icons[std::size_t(index)] : QIcon();
}

// Gives the record's position, not the row's place on screen. The cast relies on every record
// being a CDHReportRecord.
std::pair<int, int> DHReportControl::s_position(CXTPReportRow* row, CXTPReportRecordItem* item)
{
    const auto* record = row ? static_cast<const CDHReportRecord*>(row->GetRecord()) : nullptr;
    if (!record)
        return {-1, -1};
    return {record->GetIndex(), record->IndexOf(item)};
}

// A notice that brings no new state is dropped. The new state is remembered before the callback,
// so a repeated notice during it is dropped too.
void DHReportControl::_onChecked(CXTPReportRow* row, CXTPReportRecordItem* item)
{
    auto* cell = static_cast<CDHReportControlItem*>(item);
    if (!cell || cell->IsChecked() == cell->GetRememberedCheck())
        return;
    cell->SetRememberedCheck(cell->IsChecked());
    const auto [rowIndex, index] = s_position(row, item);
    if (index >= 0 && onItemStateChanged)
        onItemStateChanged(rowIndex, index);
}

bool DHReportControl::_onPreviewKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // the focus moves on to the dialog's next (or previous) control
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

void DHReportControl::keyPressEvent(QKeyEvent* event)
{
    CXTPReportControl::keyPressEvent(event); // a focused check box toggles here
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        _afterSpace();
}

// Runs after the kit has handled Space. A focused link is clicked and nothing else happens; a
// focused check box has already been toggled by the kit, so only the row's link remains to be
// handled.
void DHReportControl::_afterSpace()
{
    CXTPReportRow* row = GetFocusedRow();
    auto* cell = static_cast<CDHReportControlItem*>(GetFocusedItem());
    auto* record = row ? static_cast<CDHReportRecord*>(row->GetRecord()) : nullptr;
    if (!cell || !record)
        return;
    const int rowIndex = record->GetIndex();
    if (cell->IsLink()) {
        if (onItemClick)
            onItemClick(rowIndex, record->IndexOf(cell));
        return;
    }
    if (!cell->GetHasCheckbox()) {
        // Space elsewhere in the row works the row's first check box
        auto* first = static_cast<CDHReportControlItem*>(record->GetItem(0));
        if (first && first->GetHasCheckbox()) {
            first->SetChecked(!first->IsChecked());
            // Remembering the state before UpdateRecord makes _onChecked ignore any later notice
            // of this same change; the callback below reports it.
            first->SetRememberedCheck(first->IsChecked());
            UpdateRecord(record);
            if (onItemStateChanged)
                onItemStateChanged(rowIndex, 0);
        }
    }
    // Only the first link is clicked. In a row with a check box in cell 0, text in 1 and links in
    // 2 and 3, Space on the text reports a state change for 0 and then a click for 2.
    for (int i = 0; i < record->GetItemCount(); ++i)
        if (auto* link = static_cast<CDHReportControlItem*>(record->GetItem(i)); link && link->IsLink()) {
            if (onItemClick)
                onItemClick(rowIndex, i);
            break;
        }
}
