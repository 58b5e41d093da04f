/*
 * Turns the entries of the results lists into rows: each record keeps its raw figures and makes
 * its cells from them when the control first asks. A contents record holds either a full path or
 * just a name that is joined to its list's folder on demand, so path comparisons and sort keys
 * work from the stored name where they can. On a refill, hasSameFigures tells whether the old row
 * can stay as it is, and takeSizeFrom whether new size figures can be taken over in place. File
 * times may come later: a record asks the list's reader for them, and once setFacts has stored
 * them, showNewTimes updates the date cell.
 */
#include "CReportRecords.h"

#include "CCachedIconManager.h"
#include "CExtItemSize.h"
#include "CFileFactsReader.h"
#include "CMyItem.h"
#include "CReportCells.h"

#include <CConfiguration.h>
#include <CFilePathManipulator.h>
#include <CKVUtils.h>
#include <PathRules.h>
#include <shell/FileInfo.h>

#include <typeinfo>

namespace {

// The small shell icon of a path (for rows without an icon cache).
QIcon smallShellIcon(const CString& path)
{
    SHFILEINFOA info{};
    if (!SHGetFileInfoA(path.GetString(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) || !info.hIcon)
        return QIcon();
    // SHGFI_ICON hands over an icon handle that the caller must destroy, so the QIcon is made
    // first, while the handle is still valid.
    const QIcon icon = KvIconOf(info.hIcon);
    DestroyIcon(info.hIcon);
    return icon;
}

// A folder path without its trailing "/" ("/" stays itself).
CString withoutTrailingSlash(const CString& folder)
{
    // Only one slash is removed: "/home/" becomes "/home", while the length test keeps "/" from
    // becoming empty.
    if (folder.GetLength() > 1 && folder.str().back() == '/')
        return folder.Left(folder.GetLength() - 1);
    return folder;
}

} // namespace

// A name within the list's folder needs a context to find that folder. Without one the flag stays
// false and the name counts as the whole path, which is why getPath and isAt may use m_context
// unchecked when the flag is set.
CMyRecord::CMyRecord(const CString& path, double size, double percent, int index, bool folder,
                     const CListContext* context, ENaming naming)
    : m_isFolder(folder), m_isNameInListFolder(naming == ENaming::NameInListFolder && context), m_index(index),
      m_name(path), m_size(size), m_percent(percent), m_context(context)
{
}

CString CMyRecord::getPath() const
{
    return m_isNameInListFolder ? CString(PathRules::joinPath(m_context->folder.view(), m_name.view())) : m_name;
}

bool CMyRecord::isAt(const CString& path) const
{
    if (!m_isNameInListFolder)
        return m_name == path;
    // joinPath's form, compared in place: the folder, a separator unless the
    // folder ends in one, and the name
    const std::string_view whole = path.view(), folder = m_context->folder.view(), name = m_name.view();
    // The length test also keeps the substr below within range, as a start past the end would
    // throw.
    if (whole.size() < folder.size() + name.size() || whole.substr(0, folder.size()) != folder)
        return false;
    std::string_view rest = whole.substr(folder.size());
    // With folder "/home/u" and name "a.txt", "/home/u/a.txt" leaves "/a.txt", which matches once
    // the slash is gone. "/home/user2/a.txt" leaves "ser2/a.txt" and fails here, so a folder that
    // is merely a text prefix does not match. Folder "/" already ends in the separator, and the
    // rest is compared directly.
    if (!folder.empty() && folder.back() != '/') {
        if (rest.empty() || rest.front() != '/')
            return false;
        rest.remove_prefix(1);
    }
    return rest == name;
}

bool CMyRecord::isSameEntryAs(const CMyRecordBase& other) const
{
    const auto* that = dynamic_cast<const CMyRecord*>(&other);
    if (!that)
        return CMyRecordBase::isSameEntryAs(other);
    // records of one list share its folder: their names tell them apart
    if (that->m_isNameInListFolder == m_isNameInListFolder && (!m_isNameInListFolder || that->m_context == m_context))
        return that->m_name == m_name;
    // One record may hold a full path and the other a name, or their lists may differ, so only the
    // joined paths are comparable.
    return that->getPath() == getPath();
}

void CMyRecord::_addNameItem(bool plainCaption, bool setFolder, bool folder)
{
    CCachedIconManager* iconCache = _iconCache();
    const CString path = getPath();
    // With a cache the cell gets an empty icon and resolves it on its first draw, which spares a
    // shell lookup for each row built.
    auto name = std::make_unique<CMyTextItem>(path, plainCaption, iconCache ? QIcon() : smallShellIcon(path), false,
                                              iconCache);
    if (setFolder)
        name->setFolder(folder);
    name->setUnread(m_unreadTooltip ? *m_unreadTooltip : CString());
    name->setReparse(isReparse());
    AddItem(std::move(name));
}

// The test is one-sided: a newer record without a write time matches whatever times this one has,
// but a newer record that brings times this one lacks counts as changed. The typeid test demands
// exactly the same class, and a missing tooltip equals an empty one.
bool CMyRecord::_isSameRowAs(const CMyRecord& that) const
{
    // times the newer scan does not know (a cache tree) are not news
    const bool sameTimes = !that.m_facts.m_writeTime || (that.m_facts.m_writeTime == m_facts.m_writeTime &&
                                                         that.m_facts.m_creationTime == m_facts.m_creationTime);
    return typeid(*this) == typeid(that) && isSameEntryAs(that) && that.m_isFolder == m_isFolder &&
           that.m_index == m_index && that.isReparse() == isReparse() && sameTimes &&
           (that.m_unreadTooltip ? *that.m_unreadTooltip : CString()) ==
               (m_unreadTooltip ? *m_unreadTooltip : CString());
}

bool CMyRecord::hasSameFigures(const CMyRecordBase& newer) const
{
    const auto* that = dynamic_cast<const CMyRecord*>(&newer);
    return that && _isSameRowAs(*that) && that->m_size == m_size && that->m_percent == m_percent;
}

// The figures are stored even when no cells exist yet, since buildItems will read them later.
// Kinds whose _sizeItemIndex is -1, such as CRecordLargestDirs with its average cell, are refused
// before anything is changed.
int CMyRecord::takeSizeFrom(const CMyRecordBase& newer)
{
    const int sizeItem = _sizeItemIndex();
    const auto* that = dynamic_cast<const CMyRecord*>(&newer);
    if (sizeItem < 0 || !that || !_isSameRowAs(*that))
        return -1;
    m_size = that->m_size;
    m_percent = that->m_percent;
    if (HasItems())
        if (auto* cell = dynamic_cast<CExtItemSize*>(GetItem(sizeItem)))
            cell->setFigures(std::uint64_t(m_size), m_percent);
    return sizeItem;
}

void CMyRecord::_askForMissingFacts() const
{
    CFileFactsReader* reader = m_context ? m_context->factsReader : nullptr;
    // A record with a negative index returns before the asked flag is set, so a later call can
    // still ask for it.
    if (m_facts.m_writeTime || !reader || m_isFactsAsked || GetIndex() < 0)
        return;
    m_isFactsAsked = true;
    reader->ask(GetIndex(), getPath());
}

COLORREF CMyRecord::_summaryColor(int index) const
{
    CConfiguration* configuration = _configuration();
    if (!configuration)
        return kDefaultBarColor;
    return COLORREF(configuration->getSummaryColor(CConfiguration::ESumColor(index)));
}

// The order of the cells is fixed: name 0, size 1, type 2, date 3. _sizeItemIndex, showNewTimes
// and GetSortKey rely on these numbers, so a new or moved cell means changing them too.
void CMyRecordDir::buildItems()
{
    _addNameItem(m_isPlainCaption, true, m_isFolder);
    AddItem(std::make_unique<CExtItemSize>(std::uint64_t(m_size), m_percent, m_barColor));
    AddItem(std::make_unique<CColumnItemType>(getPath(), m_isFolder, isReparse()));
    auto date = std::make_unique<CColumnLastModification>(getPath());
    date->setFileTimes(m_facts.m_writeTime, m_facts.m_creationTime);
    AddItem(std::move(date));
    _askForMissingFacts();
}

// Reads the times from m_facts, so setFacts has to come first. Without cells, or with a number of
// them other than four, it returns -1.
int CMyRecordDir::showNewTimes()
{
    constexpr int kDateItem = 3; // buildItems' order: the last cell
    auto* date = HasItems() && GetItemCount() == kDateItem + 1
                     ? dynamic_cast<CColumnLastModification*>(GetItem(kDateItem))
                     : nullptr;
    if (!date)
        return -1;
    date->setFileTimes(m_facts.m_writeTime, m_facts.m_creationTime);
    return kDateItem;
}

void CMyRecordDir::GetSortKey(int itemIndex, CXTPReportColumn* column, CXTPReportSortKey& key) const
{
    const bool caseSensitive = GetRecords() && GetRecords()->IsCaseSensitive();
    switch (itemIndex) {
    case 0:
        if (m_isPlainCaption)
            CMyTextItem::sortKeyOf(getPath().view(), m_isFolder, false, caseSensitive, key);
        else
            CMyTextItem::sortKeyOf(CMyTextItem::captionOf(m_name.view()), m_isFolder, false, caseSensitive, key);
        return;
    case 1:
        CExtItemSize::sortKeyOf(std::uint64_t(m_size), key);
        return;
    case 2:
        // The stored name is enough for the type text, so no path is joined for each row of a long
        // sort.
        CColumnItemType::sortKeyOf(CColumnItemType::typeTextOf(m_name, m_isFolder, isReparse()), caseSensitive, key);
        return;
    case 3: {
        std::int64_t seconds = 0;
        const bool dated = CColumnLastModification::shownTimeOf(m_facts.m_writeTime, m_facts.m_creationTime, &seconds);
        if (!dated)
            _askForMissingFacts(); // sorted again when the times come
        CColumnLastModification::sortKeyOf(dated, seconds, key);
        return;
    }
    default:
        CMyRecord::GetSortKey(itemIndex, column, key);
    }
}

// The size cell must stay third, at the index 2 that _sizeItemIndex gives, or takeSizeFrom would
// not find it.
void CRecordLargestFiles::buildItems()
{
    _addNameItem(false, false, false);
    const CString folder = CFilePathManipulator(getPath()).getFolder();
    AddItem(std::make_unique<CXTPReportRecordItemText>(withoutTrailingSlash(folder)));
    auto size = std::make_unique<CExtItemSize>(std::uint64_t(m_size), m_percent, kDefaultBarColor);
    if (_configuration())
        size->setBarColor(_summaryColor(0));
    AddItem(std::move(size));
}

CRecordLargestDirs::CRecordLargestDirs(const CString& path, double size, std::uint64_t fileCount,
                                       const CListContext* context)
    : CMyRecord(path, size, 0.0, 0, true, context), m_fileCount(fileCount)
{
}

// Call this before the cells are built or records are compared: buildItems scales the average and
// count bars by these maxima, and does not run again when they change.
void CRecordLargestDirs::setMaxima(std::uint64_t largestFileCount, std::uint64_t largestAverage)
{
    m_largestFileCount = largestFileCount;
    m_largestAverage = largestAverage;
}

std::uint64_t CRecordLargestDirs::average(double size, std::uint64_t fileCount)
{
    // 1000 bytes in 3 files give 333; a folder without files gives 0 instead of a division by
    // zero.
    return fileCount ? std::uint64_t(size / double(fileCount)) : 0;
}

// The maxima count as figures because another folder's growth changes the bar lengths here even
// when this row's own numbers stay the same.
bool CRecordLargestDirs::hasSameFigures(const CMyRecordBase& newer) const
{
    const auto* that = dynamic_cast<const CRecordLargestDirs*>(&newer);
    return that && CMyRecord::hasSameFigures(newer) && that->m_fileCount == m_fileCount &&
           that->m_largestFileCount == m_largestFileCount && that->m_largestAverage == m_largestAverage;
}

void CRecordLargestDirs::buildItems()
{
    _addNameItem(false, true, true);
    AddItem(std::make_unique<CXTPReportRecordItemText>(withoutTrailingSlash(CKVUtils::getParentPath(getPath()))));

    auto size = std::make_unique<CExtItemSize>(std::uint64_t(m_size), m_percent, _summaryColor(0));
    size->setStyle(true, false, true);
    AddItem(std::move(size));

    const std::uint64_t avg = average(m_size, m_fileCount);
    // The share is relative to the largest average in the list: 1000 bytes in 4 files give 250,
    // which against a maximum of 500 fills half the bar. A maximum of 0 gives a full bar and
    // avoids dividing by zero.
    auto averageItem = std::make_unique<CExtItemSize>(
        avg, m_largestAverage ? double(avg) / double(m_largestAverage) : 1.0, _summaryColor(2));
    averageItem->setStyle(true, false, false);
    AddItem(std::move(averageItem));

    auto count = std::make_unique<CExtItemSize>(
        m_fileCount, m_largestFileCount ? double(m_fileCount) / double(m_largestFileCount) : 1.0, _summaryColor(3));
    count->setStyle(true, true, false);
    AddItem(std::move(count));
}

CMyRecordDrives::CMyRecordDrives(const CString& name, const CString& root, std::uint64_t capacity,
                                 std::uint64_t free, CConfiguration* configuration, bool summary, bool writeProtected)
    : m_name(name), m_root(root), m_capacity(capacity), m_free(free), m_configuration(configuration),
      m_isSummary(summary), m_isWriteProtected(writeProtected)
{
}

// The used share needs no comparison of its own, as it follows from capacity and free space.
bool CMyRecordDrives::hasSameFigures(const CMyRecordBase& newer) const
{
    const auto* that = dynamic_cast<const CMyRecordDrives*>(&newer);
    return that && that->m_name == m_name && that->m_root == m_root && that->m_capacity == m_capacity &&
           that->m_free == m_free && that->m_isSummary == m_isSummary && that->m_index == m_index &&
           that->m_isWriteProtected == m_isWriteProtected;
}

void CMyRecordDrives::buildItems()
{
    // The summary row is pinned and shows the icon given through setIcon, which must therefore be
    // set before the cells are made. A drive row looks up its icon by root path, or has none when
    // the root is empty.
    if (m_isSummary)
        AddItem(std::make_unique<CMyTextItem>(m_name, true, m_icon, true, nullptr));
    else
        AddItem(std::make_unique<CMyTextItem>(m_name, true, m_root.IsEmpty() ? QIcon() : smallShellIcon(m_root), false,
                                              nullptr));
    AddItem(std::make_unique<CReportItemSize>(m_capacity, m_isSummary));
    AddItem(std::make_unique<CReportItemSize>(m_free, m_isSummary));
    // Capacity 500 with 125 free gives 0.75. Free space above the capacity counts as 0 used, where
    // the unsigned subtraction would wrap to a huge number, and a capacity of 0 shows as full.
    const double used = m_capacity ? double(m_capacity > m_free ? m_capacity - m_free : 0) / double(m_capacity) : 1.0;
    auto bar = std::make_unique<CMyItem>(used, m_isSummary);
    if (m_configuration)
        bar->setGradientColors(true, COLORREF(m_configuration->getSummaryColor(CConfiguration::SUM_COLOR_0)),
                               COLORREF(m_configuration->getSummaryColor(CConfiguration::SUM_COLOR_3)),
                               COLORREF(m_configuration->getSummaryColor(CConfiguration::SUM_COLOR_2)));
    AddItem(std::move(bar));
    // The summary row stands for no single drive, so it ends after four cells, without the action
    // links.
    if (!m_isSummary)
        AddItem(std::make_unique<CActionItem>(m_root, m_isWriteProtected));
}
