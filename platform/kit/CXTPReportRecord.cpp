/*
 * Keeps the cells of each record and the records of the list. Cells are made late: the getters and
 * removals go through _ensureItems, which calls CreateItems once, until ResetItems drops the cells
 * to be made anew. In the list, adding and removing raise the structure version, while SetAt just
 * notes the replaced place for TakeReplaced. A large list given up by RemoveAll is freed in slices
 * from a timer, so the user interface keeps running.
 */
#include "CXTPReportRecord.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
// Records freed at once: up to this many go straight away, more are freed in
// slices of this size (about a millisecond each for the contents list's records).
constexpr std::size_t kRecordsFreedAtOnce = 8192;
} // namespace

// Allocated with the first cell or preview, so code that does not come through here must expect a
// null m_parts.
CXTPReportRecord::CParts& CXTPReportRecord::_parts()
{
    if (!m_parts)
        m_parts = std::make_unique<CParts>();
    return *m_parts;
}

CXTPReportRecordItem* CXTPReportRecord::AddItem(std::unique_ptr<CXTPReportRecordItem> item)
{
    if (!item)
        return nullptr;
    item->m_record = this;
    std::vector<std::unique_ptr<CXTPReportRecordItem>>& items = _parts().items;
    items.push_back(std::move(item));
    return items.back().get();
}

void CXTPReportRecord::RemoveItem(int index)
{
    // Made first, so the index counts in the full record and the removed cell does not come back
    // with a later CreateItems. The cells behind it move down by one.
    _ensureItems();
    if (m_parts && index >= 0 && index < int(m_parts->items.size()))
        m_parts->items.erase(m_parts->items.begin() + index);
}

void CXTPReportRecord::RemoveAllItems()
{
    // Marks the cells as created; otherwise the next GetItem would fill the emptied record again.
    _ensureItems();
    if (m_parts)
        m_parts->items.clear();
}

CXTPReportRecordItemPreview* CXTPReportRecord::SetPreviewItem(std::unique_ptr<CXTPReportRecordItemPreview> preview)
{
    // Removing a preview from a record without parts must not allocate them.
    if (!preview && !m_parts)
        return nullptr;
    CParts& parts = _parts();
    parts.preview = std::move(preview);
    if (parts.preview)
        parts.preview->m_record = this;
    return parts.preview.get();
}

void CXTPReportRecord::_ensureItems() const
{
    // The second flag stops a CreateItems that asks for a cell or the count from starting over; it
    // sees the cells added so far.
    if (m_isCreated || m_isCreating)
        return;
    m_isCreating = true; // CreateItems adds through AddItem, which asks nothing of this
    if (!HasItems())
        const_cast<CXTPReportRecord*>(this)->CreateItems();
    m_isCreating = false;
    m_isCreated = true;
}

// Pointers to the old cells are dead after this; the next request makes new ones.
void CXTPReportRecord::ResetItems()
{
    if (m_parts) {
        if (m_parts->preview)
            std::vector<std::unique_ptr<CXTPReportRecordItem>>().swap(m_parts->items); // the preview stays; the cells' memory goes
        else
            m_parts.reset();
    }
    m_isCreated = false;
}

int CXTPReportRecord::GetItemCount() const
{
    _ensureItems();
    return m_parts ? int(m_parts->items.size()) : 0;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int index) const
{
    _ensureItems();
    // An index below the count also proves that m_parts exists.
    return index >= 0 && index < GetItemCount() ? m_parts->items[std::size_t(index)].get() : nullptr;
}

void CXTPReportRecord::GetSortKey(int itemIndex, CXTPReportColumn* column, CXTPReportSortKey& key) const
{
    // For a missing cell just the rank is set; the rest of the key stays as passed in.
    if (const CXTPReportRecordItem* item = GetItem(itemIndex))
        item->GetSortKey(column, key);
    else
        key.rank = std::numeric_limits<int>::min(); // a missing cell sorts first ascending, last descending
}

CXTPReportRecords::CXTPReportRecords() = default;

CXTPReportRecords::~CXTPReportRecords()
{
    m_releaseTimer.reset(); // before the records it frees
}

CXTPReportRecord* CXTPReportRecords::Add(std::unique_ptr<CXTPReportRecord> record)
{
    if (!record)
        return nullptr;
    record->m_records = this;
    // The count before the append is the new record's place.
    record->m_index = GetCount();
    m_records.push_back(std::move(record));
    ++m_structureVersion;
    return m_records.back().get();
}

CXTPReportRecord* CXTPReportRecords::SetAt(int index, std::unique_ptr<CXTPReportRecord> record)
{
    if (!record || index < 0 || index >= GetCount())
        return nullptr;
    record->m_records = this;
    record->m_index = index;
    m_records[std::size_t(index)] = std::move(record);
    // The version stays, since no other record moves. The old record is already destroyed here.
    m_replaced.push_back(index);
    return m_records[std::size_t(index)].get();
}

// Hands the places over once, sorted and without repeats: 5, 2, 5 gives 2, 5.
std::vector<int> CXTPReportRecords::TakeReplaced()
{
    std::vector<int> replaced = std::move(m_replaced);
    m_replaced.clear();
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());
    return replaced;
}

CXTPReportRecord* CXTPReportRecords::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_records[std::size_t(index)].get() : nullptr;
}

void CXTPReportRecords::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_records.erase(m_records.begin() + index);
    // The noted places count from before the removal and would now name other records.
    m_replaced.clear();
    ++m_structureVersion;
    _renumber();
}

void CXTPReportRecords::RemoveAll()
{
    _retire(std::move(m_records));
    m_records.clear();
    m_replaced.clear();
    ++m_structureVersion;
}

void CXTPReportRecords::_renumber()
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_records[i]->m_index = int(i);
}

// Records beyond the limit outlive this call, so their destructors may run after RemoveAll has
// returned.
void CXTPReportRecords::_retire(std::vector<std::unique_ptr<CXTPReportRecord>> removed)
{
    QCoreApplication* application = QCoreApplication::instance();
    // The timer needs the application thread's event loop; elsewhere the records are freed at
    // once.
    const bool hasLoop = application && QThread::currentThread() == application->thread();
    if (removed.size() <= kRecordsFreedAtOnce || !hasLoop)
        return; // freed here, with the vector
    if (m_retired.empty())
        m_retired = std::move(removed);
    else
        m_retired.insert(m_retired.end(), std::make_move_iterator(removed.begin()),
                         std::make_move_iterator(removed.end()));
    if (!m_releaseTimer) {
        m_releaseTimer = std::make_unique<QTimer>();
        // Interval 0 fires whenever the loop has handled its waiting events, so input is served
        // between slices.
        m_releaseTimer->setInterval(0);
        QObject::connect(m_releaseTimer.get(), &QTimer::timeout, [this] { _freeRetiredSlice(); });
    }
    m_releaseTimer->start();
}

void CXTPReportRecords::_freeRetiredSlice()
{
    // Cutting from the end moves no records: 20000 shrink to 11808, then 3616, then 0.
    const std::size_t keep = m_retired.size() > kRecordsFreedAtOnce ? m_retired.size() - kRecordsFreedAtOnce : 0;
    m_retired.resize(keep);
    if (m_retired.empty()) {
        // resize keeps the capacity, so the memory is given back here; a timer left running would
        // fire without end.
        m_retired.shrink_to_fit();
        m_releaseTimer->stop();
    }
}
