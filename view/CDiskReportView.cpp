/*
 * Fills and runs a report list from an analysis. update remembers the selection, then fillDrives
 * (empty analysed path) or fillContents builds records and passes them through a CFill, whose
 * finish either takes the new figures into the shown rows or replaces the list. File times come
 * later through _onFacts, which finds records by position, so a replacement first makes the reader
 * forget. Keys pass keyPressEvent for Alt and Shift combinations and previewKey for the list's own
 * keys; m_hasActedOnKey carries the outcome from the second back to the first. Navigation, cancel
 * and refresh keys do nothing until setEvents has been given a target.
 */
#include "CDiskReportView.h"

#include "CCachedIconManager.h"
#include "CColumn.h"
#include "CKorvaneViewModule.h"
#include "CReportCells.h"
#include "CReportRecords.h"
#include "CUnreadFolders.h"

#include <KorvaneTranslationKey.h>
#include <CAnalyzeManager.h>
#include <CConfiguration.h>
#include <CDrivesEnumeration.h>
#include <Prefetch.h>
#include <VirtualKeys.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QStyle>

#include <typeinfo>

// Alt with an arrow navigates and the key still goes on to the base class, while Shift+F10 or
// Shift+Apps on a focused row with a record asks for the menu and ends here. hasActed is applied
// after the base call, so the event ends up accepted even if the base class ignored it.
void CMyReportControl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    bool hasActed = false;
    const UINT key = KvVirtualKeyOf(*event);
    if ((mods & Qt::AltModifier) && m_events) {
        switch (key) {
        case VK_LEFT:
            m_events->navigateBack();
            hasActed = true;
            break;
        case VK_UP:
            m_events->navigateUp();
            hasActed = true;
            break;
        case VK_RIGHT:
            m_events->navigateForward();
            hasActed = true;
            break;
        default:
            break;
        }
    }
    if ((mods & Qt::ShiftModifier) && (key == VK_F10 || key == VK_APPS) && m_owner) {
        CXTPReportRow* focused = GetFocusedRow();
        if (focused && focused->GetRecord()) {
            m_owner->showContextMenuAtItem(focused);
            event->accept();
            return;
        }
    }
    CXTPReportControl::keyPressEvent(event);
    // what the list acted on is used up here, whatever the kit did with it
    if (m_owner && m_owner->takeActedOnKey())
        hasActed = true;
    if (hasActed)
        event->accept();
}

CDiskReportView::CDiskReportView(QWidget* parent)
    : CXTPReportView(parent), m_control(new CMyReportControl(this)), // a child of this view
      m_iconCache(std::make_unique<CCachedIconManager>()),
      m_factsReader(std::make_unique<CFileFactsReader>(
          [this](const std::vector<CFileFactsReader::CAnswer>& answers, bool idle) { _onFacts(answers, idle); }))
{
    SetReportCtrl(m_control);
    m_control->AllowColumnRemove(false);
    m_control->AllowColumnReorder(true);
    m_control->GetRecords()->SetCaseSensitive(false);
    m_control->SetGridStyle(true, xtpReportGridSolid);
    m_control->SetGridStyle(false, xtpReportGridNoLines);
    m_control->SetMultipleSelection(false);
    // The cast gives null for a row whose record is not a CMyRecordBase; openRecord takes null and
    // does nothing.
    m_control->SetDoubleClickHandler([this](CXTPReportRow* row, CXTPReportRecordItem*) {
        if (row)
            openRecord(dynamic_cast<CMyRecordBase*>(row->GetRecord()));
    });
    m_control->SetRightClickHandler([this](CXTPReportRow* row, CXTPReportRecordItem*, QPoint global) {
        if (row)
            showContextMenu(dynamic_cast<CMyRecordBase*>(row->GetRecord()), global);
    });
    m_control->SetHyperlinkHandler([](CXTPReportRow*, CXTPReportRecordItem* item, int link) {
        if (auto* action = dynamic_cast<CActionItem*>(item))
            action->runAction(link);
    });
    m_control->SetPreviewKeyDownHandler([this](QKeyEvent* event) { return previewKey(event); });
}

CDiskReportView::~CDiskReportView()
{
    // the records' cells hold the icon cache: they go before it
    m_control->GetRecords()->RemoveAll();
    // Rebuilds the rows from the now empty records, so that no row is left pointing at a record
    // that is gone.
    m_control->Populate();
}

void CDiskReportView::_addColumn(std::uint64_t key, const char* captionId, int width)
{
    CXTPReportColumns* columns = m_control->GetColumns();
    // The current count is the next free position, so columns stand in the order of the _addColumn
    // calls.
    const int position = columns->GetCount();
    m_control->AddColumn(std::make_unique<CColumn>(key, position, translate(korvaneKey(captionId)), width, columns));
}

void CDiskReportView::createContentsColumns()
{
    // Columns are made once per control: later fills return here and leave the present columns and
    // sort order alone. For the same reason a list that already has the drives columns does not
    // get these.
    if (m_control->GetColumns()->GetCount() > 0)
        return;
    _addColumn(1, "ID_REPORTVIEW_NAME_COLUMN", 250);
    _addColumn(3, "ID_REPORTVIEW_SIZE_COLUMN", 180);
    _addColumn(7, "ID_REPORTVIEW_TYPE_COLUMN", 80);
    _addColumn(8, "ID_REPORTVIEW_DATEMODIFIED_COLUMN", 100);
    // The key must belong to a column added above: showContextMenuAtItem looks it up to place the
    // menu, and takes 0 to mean that no columns exist yet.
    m_nameColumnKey = 1;
    sortByColumn(3);
}

void CDiskReportView::createDrivesColumns()
{
    if (m_control->GetColumns()->GetCount() > 0)
        return;
    _addColumn(1, "ID_REPORTVIEW_VOLUME", 150);
    _addColumn(9, "ID_REPORTVIEW_CAPACITY", 80);
    _addColumn(10, "ID_REPORTVIEW_FREE", 80);
    _addColumn(3, "ID_REPORTVIEW_RELATIVESIZE_COLUMN", 150);
    _addColumn(11, "ID_REPORTVIEW_ACTIONS", 150);
    m_nameColumnKey = 1;
    sortByColumn(9);
}

// Looks a column up by its key, not its position, so the answer holds after the user has reordered
// the columns. Null when this list has no such column, for example key 8 in the drives list.
CColumn* CDiskReportView::findColumn(std::uint64_t key) const
{
    CXTPReportColumns* columns = m_control->GetColumns();
    for (int i = 0; i < columns->GetCount(); ++i)
        if (auto* column = dynamic_cast<CColumn*>(columns->GetAt(i)); column && column->getValue() == key)
            return column;
    return nullptr;
}

void CDiskReportView::sortByColumn(std::uint64_t key)
{
    if (CColumn* column = findColumn(key))
        m_control->GetColumns()->SetSortColumn(column, false);
}

void CDiskReportView::update(CAnalyzeManager& analysis, bool /*partial*/)
{
    // Must come before the fill, which may remove the rows that the selection is read from.
    rememberSelection();
    if (analysis.getAnalyzePath().IsEmpty())
        fillDrives(analysis);
    else
        fillContents(analysis);
}

void CDiskReportView::setEvents(CViewDirInfo::CViewEvents* events)
{
    m_events = events;
    m_control->setOwner(this, events);
}

CXTPReportRow* CDiskReportView::getSelectedRow() const
{
    return m_control->GetSelectedRows()->GetFirstSelectedRow();
}

CMyRecordBase* CDiskReportView::getSelectedRecord() const
{
    CXTPReportRow* row = getSelectedRow();
    return row ? dynamic_cast<CMyRecordBase*>(row->GetRecord()) : nullptr;
}

// Leaves index -1 and an empty path when nothing usable is selected. The -1 then stops the fill
// from looking for a match, and makes selectReportRow leave the selection as it is.
void CDiskReportView::rememberSelection()
{
    m_rememberedIndex = -1;
    m_rememberedPath = CString();
    // the row's position, not the record's: the row at that place is what the user saw there
    if (CXTPReportRow* row = getSelectedRow())
        if (auto* record = dynamic_cast<CMyRecordBase*>(row->GetRecord())) {
            m_rememberedPath = record->getPath();
            m_rememberedIndex = row->GetIndex();
        }
}

void CDiskReportView::selectReportRow(CXTPReportControl& control, int index, CXTPReportRecord* record)
{
    CXTPReportRow* row = nullptr;
    if (record) {
        // A record without a row gives null here, and the selection then stays untouched instead
        // of falling back to the index.
        row = control.GetRows()->Find(record);
    } else {
        const int count = control.GetRows()->GetCount();
        if (index < 0 || count == 0)
            return;
        // With 5 rows, a remembered index of 7 becomes min(7, 4) = 4, the last row; this keeps a
        // selection when the list has become shorter.
        row = control.GetRows()->GetAt(std::min(index, count - 1));
    }
    if (!row)
        return;
    control.GetSelectedRows()->Clear();
    control.GetSelectedRows()->Add(row);
    control.EnsureVisible(row);
    control.SetFocusedRow(row);
}

void CDiskReportView::selectRow(CMyRecordBase* record, int index)
{
    selectReportRow(*m_control, index, record);
}

// A refill of the same path selects the matching record, or without one the row at the remembered
// position. Another path starts at the first row. m_hasShown is needed because the drives overview
// has an empty path, which equals the initial m_shownPath and would pass for a refill.
void CDiskReportView::restoreSelection(CMyRecordBase* match, const CString& analysedPath)
{
    if (m_hasShown && analysedPath == m_shownPath) {
        selectRow(match, m_rememberedIndex);
    } else {
        selectReportRow(*m_control, 0, nullptr);
        m_shownPath = analysedPath;
        m_hasShown = true;
    }
}

CDiskReportView::CFill::CFill(CDiskReportView& view, CAnalyzeManager& analysis, std::size_t expected)
    : m_view(view), m_analysis(analysis)
{
    const std::uint64_t rootSize = analysis.getAnalyze().m_size;
    // An empty folder has size 0 and is scaled by 1 instead, which avoids a division by zero. With
    // a root of 1000 bytes, a record of 250 gets 250 * 0.001 = 0.25.
    m_scale = 1.0 / double(rootSize ? rootSize : 1);
    // Compared before anything is added, while the control still holds the previous records: 12
    // shown against 13 expected replaces the list, 12 against 12 on the same path tries to refill
    // in place. m_shownPath changes only in restoreSelection, so it still names the previous
    // folder here.
    m_replaces = !view.m_hasShown || analysis.getAnalyzePath() != view.m_shownPath ||
                 view.m_control->GetRecords()->GetCount() != int(expected);
    if (m_replaces)
        _beginReplacing(expected);
    else
        m_kept.reserve(expected);
}

void CDiskReportView::CFill::add(std::unique_ptr<CMyRecordBase> record, double size)
{
    // Numbers follow the order of the add calls, whichever way the records are taken, so a fill
    // that falls back to replacing in finish needs no renumbering.
    record->setIndex(m_next++);
    if (size >= 0.0)
        record->setPercent(size * m_scale);
    if (m_replaces)
        _addReplacing(std::move(record));
    else
        m_kept.push_back(std::move(record));
}

void CDiskReportView::CFill::_beginReplacing(std::size_t expected)
{
    // Paired with the EndUpdate in finish, so a fill that begins replacing has to be finished.
    m_view.m_control->BeginUpdate();
    // Answers name records by position, and after the replacement the same position holds another
    // entry. Pending ones are therefore dropped before the old records go.
    m_view.m_factsReader->forget();
    CXTPReportRecords* shown = m_view.m_control->GetRecords();
    shown->RemoveAll();
    shown->Reserve(expected);
}

void CDiskReportView::CFill::_addReplacing(std::unique_ptr<CMyRecordBase> record)
{
    // The first record at the remembered path wins. The index test keeps an empty remembered path,
    // left when nothing was selected, from being compared at all. The pointer is taken before the
    // record is moved into the control, which holds it from then on.
    if (!m_match && m_view.m_rememberedIndex >= 0 && record->isItem() && record->isAt(m_view.m_rememberedPath))
        m_match = record.get();
    m_view.m_control->AddRecord(std::move(record));
}

// Works in two passes. The first compares type and entry at every position and changes nothing, so
// on false the shown list and m_kept are both intact and finish can replace the list from m_kept.
// The second runs only when all positions matched, and takes the new figures over.
bool CDiskReportView::CFill::_refillInPlace()
{
    CXTPReportRecords* shown = m_view.m_control->GetRecords();
    if (shown->GetCount() != int(m_kept.size())) // fewer or more added than the fill expected
        return false;
    constexpr std::size_t kAhead = 8; // records far apart in the heap: fetched a few steps ahead
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        if (i + kAhead < m_kept.size())
            prefetchForRead(shown->GetAt(int(i + kAhead)));
        // The static_cast relies on the list holding nothing but CMyRecordBase records, which is
        // what CFill adds.
        const auto* old = static_cast<const CMyRecordBase*>(shown->GetAt(int(i)));
        const CMyRecordBase& fresh = *m_kept[i];
        if (typeid(*old) != typeid(fresh) || !old->isSameEntryAs(fresh))
            return false;
    }
    std::vector<CXTPReportRecord*> resized; // their size cells, of one item index in a list
    int sizeItem = -1;
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        auto* old = static_cast<CMyRecordBase*>(shown->GetAt(int(i)));
        std::unique_ptr<CMyRecordBase>& fresh = m_kept[i];
        if (old->hasSameFigures(*fresh))
            continue;
        // A non-negative answer is the index of the item that took the new size, so the old record
        // stays and one cell is redrawn. A negative answer means that the size alone was not
        // enough, and the whole record is replaced below.
        if (const int taken = old->takeSizeFrom(*fresh); taken >= 0) {
            resized.push_back(old);
            sizeItem = taken;
            continue;
        }
        auto* oldItem = dynamic_cast<CMyRecord*>(old);
        auto* freshItem = dynamic_cast<CMyRecord*>(fresh.get());
        // Without this a replaced record would lose the times already read and show no date until
        // they were read again. A fresh record that brings its own write time keeps its own facts.
        if (oldItem && freshItem && !freshItem->getFacts().m_writeTime)
            freshItem->setFacts(oldItem->getFacts()); // what the reader found meanwhile
        shown->SetAt(int(i), std::move(fresh));
    }
    m_kept.clear();
    // Sizes may have changed the sort order, so the rows are arranged again before the changed
    // cells are redrawn.
    m_view.m_control->Populate();
    m_view.m_control->UpdateRecordItems(resized, sizeItem);
    return true;
}

void CDiskReportView::CFill::finish()
{
    if (!m_replaces) {
        // On success the rows, their selection and any notice stay as they are, so none of the
        // steps below is needed. BeginUpdate has not been called on this path, hence no EndUpdate
        // either.
        if (_refillInPlace())
            return;
        // The kept records turned out not to be the shown entries, for example after one file was
        // deleted and another created, which leaves the count equal. They now go through the
        // replacing path in their original order.
        _beginReplacing(m_kept.size());
        for (std::unique_ptr<CMyRecordBase>& record : m_kept)
            _addReplacing(std::move(record));
        m_kept.clear();
    }
    CMyReportControl& control = *m_view.m_control;
    // The order matters: restoreSelection looks for rows, and the rows for the new records exist
    // only once Populate has run.
    control.EndUpdate();
    control.Populate();
    m_view.restoreSelection(m_match, m_analysis.getAnalyzePath());
    // an opened folder that could not be read says so instead of showing empty lists
    const CString& path = m_analysis.getAnalyzePath();
    // The drives overview has an empty path and no folder to ask about, so it counts as no error;
    // the empty text then hides a notice left by a folder shown before.
    const std::uint32_t error = path.IsEmpty() ? 0 : CUnreadFolders(m_analysis).errorOf(path);
    m_view._showNotice(error ? CUnreadFolders::noticeText(m_view, error) : CString());
}

void CDiskReportView::_showNotice(const CString& text)
{
    if (text.IsEmpty()) {
        if (m_notice)
            m_notice->hide();
        return;
    }
    // The label and its layout are made once, and later notices only change the text. Both belong
    // to the viewport, so this view does not delete them.
    if (!m_notice) {
        // over the list's rows, laid out by the viewport so it follows its size
        QWidget* viewport = m_control->viewport();
        auto* layout = new QVBoxLayout(viewport); // owned by the viewport
        m_notice = new QLabel(viewport);          // likewise
        m_notice->setObjectName(QStringLiteral("UnreadFolderNotice"));
        m_notice->setWordWrap(true);
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(m_notice);
        layout->addStretch();
    }
    m_notice->setText(QString::fromUtf8(text.GetString()));
    m_notice->show();
}

void CDiskReportView::_onFacts(const std::vector<CFileFactsReader::CAnswer>& answers, bool idle)
{
    CXTPReportRecords* records = m_control->GetRecords();
    std::vector<CXTPReportRecord*> redated; // drawn rows whose date cell alone changed
    int dateItem = -1;
    for (const CFileFactsReader::CAnswer& answer : answers) {
        // The ticket is used as the record's position in the list. Whatever is not a CMyRecord
        // there is skipped.
        auto* record = dynamic_cast<CMyRecord*>(records->GetAt(answer.ticket));
        if (!record)
            continue;
        CAnalyzeManager::CEntryFacts facts = record->getFacts();
        facts.m_writeTime = answer.facts.m_writeTime;
        facts.m_creationTime = answer.facts.m_creationTime;
        // Attributes that are already known are kept; the reader's value only fills a gap.
        if (!facts.m_attributes)
            facts.m_attributes = answer.facts.m_attributes;
        // Read before setFacts, since newly learnt attributes can change the answer and the
        // comparison below needs the old one.
        const bool wasReparse = record->isReparse();
        record->setFacts(facts);
        // No cells have been made for this record yet, so there is nothing to redraw; it already
        // holds the new facts for when they are.
        if (!record->HasItems())
            continue;
        // a drawn row: only its date is drawn again, unless the entry turned out a link
        const int changed = record->isReparse() == wasReparse ? record->showNewTimes() : -1;
        if (changed >= 0) {
            redated.push_back(record);
            dateItem = changed;
        } else {
            record->ResetItems(); // made again, dated, when next drawn
            m_control->UpdateRecord(record);
        }
    }
    if (!redated.empty())
        m_control->UpdateRecordItems(redated, dateItem);
    // Sorting waits until the reader is idle, so times arriving in three batches cause one
    // reordering instead of rows jumping three times. The test of sort also matters where there is
    // no date column: findColumn(8) is null there, and a list without a sort column would
    // otherwise compare equal.
    CXTPReportColumn* sort = m_control->GetColumns()->GetSortColumn();
    if (idle && sort && sort == findColumn(8)) // sorted by date: the times have come
        m_control->Populate();
}

const CMyRecord::CListContext* CDiskReportView::_recordContext(const CString& folder)
{
    // There is one context per view, overwritten in place: records that already hold the pointer
    // see the new folder and configuration too. The returned pointer is valid as long as the view.
    m_recordContext = {m_configuration, m_iconCache.get(), m_factsReader.get(), folder};
    return &m_recordContext;
}

void CDiskReportView::fillContents(CAnalyzeManager& analysis)
{
    m_helpContext = 4;
    createContentsColumns();
    m_iconCache->reload();
    const COLORREF bar = m_configuration ? COLORREF(m_configuration->getSummaryColor(CConfiguration::SUM_COLOR_0))
                                         : kDefaultBarColor;
    const CAnalyzeManager::CTreeNode& root = analysis.getAnalyze();
    const CUnreadFolders unread(analysis);
    // the files are named within the analysed folder
    const CMyRecord::CListContext* context = _recordContext(analysis.getAnalyzePath());
    // The expected count must equal the number of add calls below, here one per folder and one per
    // file: 3 folders and 5 files give 8. A wrong count makes an in-place refill fall back to
    // replacing.
    CFill fill(*this, analysis, root.m_children.size() + root.m_files.size());
    for (const CAnalyzeManager::CTreeNode* child : root.m_children) {
        const double size = double(std::uint64_t(child->m_size));
        auto record = std::make_unique<CMyRecordDir>(child->m_name, size, 0.0, 0, true, context);
        record->setBarColor(bar);
        // Asking count first spares a lookup per folder when nothing was unreadable.
        if (const std::uint32_t error = unread.count() ? unread.errorOf(child->m_name) : 0)
            record->setUnreadTooltip(CUnreadFolders::tooltipText(*this, error));
        record->setFacts(child->m_facts);
        fill.add(std::move(record), size);
    }
    const std::vector<CAnalyzeManager::CFileItem>& files = root.m_files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i + 8 < files.size())
            prefetchForRead(files[i + 8].m_name.GetString()); // written by the worker, far apart
        const CAnalyzeManager::CFileItem& file = files[i];
        const double size = double(file.m_size);
        auto record = std::make_unique<CMyRecordDir>(file.m_name, size, 0.0, 0, false, context,
                                                     CMyRecord::ENaming::NameInListFolder);
        record->setBarColor(bar);
        record->setFacts(file.m_facts);
        fill.add(std::move(record), size);
    }
    fill.finish();
}

void CDiskReportView::fillDrives(CAnalyzeManager& analysis)
{
    m_helpContext = 2;
    createDrivesColumns();
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    std::uint64_t totalCapacity = 0, totalFree = 0;
    // One more than the drives, for the summary row added at the end.
    CFill fill(*this, analysis, analysis.getAnalyze().m_children.size() + 1);
    for (const CAnalyzeManager::CTreeNode* child : analysis.getAnalyze().m_children) {
        // A display name without a known root gives an empty string. Such a drive is still listed,
        // but with capacity and free space 0 and without asking the system about it.
        const CString root = drives.rootOfDisplayName(child->m_name).value_or(CString());
        const std::uint64_t capacity = root.IsEmpty() ? 0 : analysis.getVolumeSize(root);
        const std::uint64_t free = root.IsEmpty() ? 0 : analysis.getVolumeFreeSpace(root);
        totalCapacity += capacity;
        totalFree += free;
        const bool writeProtected = !root.IsEmpty() && IsDriveWriteProtected(root);
        // The negative size leaves the share unset, as a drive is not a part of an analysed
        // folder.
        fill.add(std::make_unique<CMyRecordDrives>(child->m_name, root, capacity, free, m_configuration, false,
                                                   writeProtected),
                 -1.0);
    }
    // The totals are complete only after the loop, so the summary is added last: drives of 500 and
    // 250 give it a capacity of 750. Its root path is empty, as it stands for no single drive.
    auto summary = std::make_unique<CMyRecordDrives>(
        translate(KORVANE_KEY("ID_REPORTVIEW_HEADER_SUMMARY")), CString(),
        totalCapacity, totalFree, m_configuration, true, false);
    QStyle* style = QApplication::style();
    summary->setIcon(QIcon::fromTheme(QStringLiteral("computer"),
                                      style ? style->standardIcon(QStyle::SP_ComputerIcon) : QIcon()));
    fill.add(std::move(summary), -1.0);
    fill.finish();
}

// Folders are opened inside the view by navigating, files are handed to openFile. Null and records
// that are not items are ignored, and without an events target files do not open either.
void CDiskReportView::openRecord(CMyRecordBase* record)
{
    if (!record || !record->isItem() || !m_events)
        return;
    if (record->isFolder())
        m_events->navigateTo(record->getPath());
    else
        openFile(record->getPath());
}

void CDiskReportView::showContextMenuAtItem(CXTPReportRow* row)
{
    if (!row || !m_nameColumnKey)
        return;
    auto* record = dynamic_cast<CMyRecordBase*>(row->GetRecord());
    if (!record || !record->isItem())
        return;
    const QRect cell = m_control->GetItemRect(row, findColumn(m_nameColumnKey));
    // The cell rectangle is in viewport coordinates, so the viewport does the mapping; the menu
    // appears at the lower left corner of the name cell.
    showContextMenu(record, m_control->viewport()->mapToGlobal(cell.bottomLeft()));
}

// Runs before the control's own handling of the key. There are two ways to report an action:
// returning true uses the key up, while returning false with m_hasActedOnKey set lets the control
// go on with it and has keyPressEvent accept the event afterwards.
bool CDiskReportView::previewKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    CXTPReportRow* focused = m_control->GetFocusedRow();
    CMyRecordBase* record = focused ? dynamic_cast<CMyRecordBase*>(focused->GetRecord()) : nullptr;
    switch (KvVirtualKeyOf(*event)) {
    case VK_BACK:
        if (m_events) {
            m_events->navigateBack();
            return true;
        }
        return false;
    case VK_TAB:
        // Qt reports Shift+Tab as Key_Backtab, so both that key and the Shift modifier are tested
        // to tell the directions apart. A plain Tab falls through to the control, as does either
        // direction without a handler.
        if (ctrl && !shift && event->key() != Qt::Key_Backtab && m_onNextPage) {
            m_onNextPage(false);
            m_hasActedOnKey = true;
        } else if (ctrl && (shift || event->key() == Qt::Key_Backtab) && m_onPreviousPage) {
            m_onPreviousPage(false);
            m_hasActedOnKey = true;
        }
        return false;
    case VK_RETURN:
        if (record) {
            openRecord(record);
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (m_events) {
            m_events->cancel();
            m_hasActedOnKey = true;
        }
        return false;
    case VK_DELETE:
        if (focused)
            deleteRow(focused);
        return false;
    case 'R':
        // R counts only with Ctrl; alone it goes back to the control as an ordinary letter.
        if (ctrl && m_events) {
            m_events->refreshWithLocalCache();
            m_hasActedOnKey = true;
        }
        return false;
    case VK_F5:
        if (m_events) {
            m_events->refreshWithLocalCache();
            m_hasActedOnKey = true;
        }
        return false;
    case VK_F1:
        // the list's help topic (the system's WM_HELP)
        if (CKorvaneViewModule* module = CKorvaneViewModule::instance()) {
            module->getHelp().showHelp(m_helpContext);
            return true;
        }
        return false;
    case VK_APPS:
        // Shift+Apps is left out because keyPressEvent has its own branch for it.
        if (focused && record && !shift) {
            showContextMenuAtItem(focused);
            return true; // shown: the control must not raise a second menu for the key
        }
        return false;
    default:
        return false;
    }
}
