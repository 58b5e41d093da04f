// The records (rows) of the results lists, one kind per list: files and
// folders of the contents list (CMyRecordDir), of the largest-files and
// largest-folders lists (CRecordLargestFiles, CRecordLargestDirs), and the
// drives with their summary row (CMyRecordDrives). Each builds its cells in
// column order when the control first needs them (a row drawn), so rows never
// shown cost no cells; the contents records also give their sort keys from
// their own data. User-interface thread.
//
// A drive row is identified by its root path (the drive list's name -> root
// map), never by parsing its display name; drive and summary rows are never
// deletable, and the summary row is not an item at all.
#pragma once

#include <kit/CXTPReportRecord.h>

#include <CAnalyzeManager.h>
#include <CString.h>
#include <ColorHLS.h>
#include <DirIterator.h>

#include <QIcon>

#include <memory>

#include <cstdint>

class CCachedIconManager;
class CColumnLastModification;
class CConfiguration;
class CFileFactsReader;

inline constexpr COLORREF kDefaultBarColor = 0x668946; // RGB(70, 137, 102)

class CMyRecordBase : public CXTPReportRecord {
public:
    virtual bool isFolder() const = 0;
    // The row stands for a file, folder or drive: it may be opened and given a context menu.
    virtual bool isItem() const = 0;
    // The full path (a drive's root path); empty for the summary row.
    virtual CString getPath() const = 0;
    // The record stands for that path, or for the same entry as other (asked
    // of every row of a long list: records that can answer without making
    // their path do).
    virtual bool isAt(const CString& path) const { return getPath() == path; }
    virtual bool isSameEntryAs(const CMyRecordBase& other) const { return getPath() == other.getPath(); }
    // The position in the list and the share of the analysed folder (0 to 1;
    // rows without a share ignore it), set by the list's fill.
    virtual void setIndex(int index) = 0;
    virtual void setPercent(double /*percent*/) {}
    // The row may be deleted: files and folders only.
    virtual bool isDeletable() const { return false; }
    virtual void buildItems() = 0;
    // The same row as newer (same kind and path) showing the same figures: a
    // refill keeps this record instead.
    virtual bool hasSameFigures(const CMyRecordBase& newer) const = 0;
    // The same row as newer, differing only in its size and share: takes
    // them in place (its size cell too, when made) and returns the item index
    // of the size cell, the only cell to draw again; -1 when newer differs in
    // more (the row is then replaced) or the kind keeps no such cell.
    virtual int takeSizeFrom(const CMyRecordBase& newer)
    {
        (void)newer;
        return -1;
    }

protected:
    void CreateItems() override { buildItems(); }
};

class CMyRecord : public CMyRecordBase {
public:
    // What every record of one list shares, held once by the list: a long
    // list then pays for one pointer per row instead of a copy of each.
    struct CListContext {
        CConfiguration* configuration = nullptr;  // not owned; may be null
        CCachedIconManager* iconCache = nullptr;   // the list's; may be null
        CFileFactsReader* factsReader = nullptr;   // the list's; may be null
        CString folder; // the folder the list shows, of the records made by their names alone
    };
    // How the record is named: by its full path, or by its name within the
    // list's folder (a list of 100,000 files then holds its folder's path once).
    enum class ENaming { FullPath, NameInListFolder };

    // context: the list's, outliving the record; may be null (no configuration,
    // cache or reader; then a name is its own path).
    CMyRecord(const CString& path, double size, double percent, int index, bool folder, const CListContext* context,
              ENaming naming = ENaming::FullPath);

    bool isFolder() const override { return m_isFolder; }
    bool isItem() const override { return true; }
    CString getPath() const override;
    bool isAt(const CString& path) const override;
    bool isSameEntryAs(const CMyRecordBase& other) const override;
    bool isDeletable() const override { return true; }
    virtual void setPlainCaption(bool plain) { m_isPlainCaption = plain; }
    void setPercent(double percent) override { m_percent = percent; }
    void setIndex(int index) override { m_index = index; }
    virtual double getSize() const { return m_size; }
    // A folder that could not be read: the name cell is marked, with this tooltip.
    void setUnreadTooltip(const CString& tooltip)
    {
        m_unreadTooltip = tooltip.IsEmpty() ? nullptr : std::make_unique<CString>(tooltip);
    }
    double getPercent() const { return m_percent; }
    int getListIndex() const { return m_index; }
    bool hasSameFigures(const CMyRecordBase& newer) const override;
    int takeSizeFrom(const CMyRecordBase& newer) override;

    // What the scan knows of the entry besides its size.
    void setFacts(const CAnalyzeManager::CEntryFacts& facts) { m_facts = facts; }
    // The cells made already show the facts' newer times: the item index of
    // the one cell that changed, or -1 when the cells must be made again.
    virtual int showNewTimes() { return -1; }
    const CAnalyzeManager::CEntryFacts& getFacts() const { return m_facts; }
    bool isReparse() const { return (m_facts.m_attributes & kFileAttributeReparsePoint) != 0; }

protected:
    // The item index of the cell showing size and share alone, -1 when the
    // kind has none (its other cells depend on the size too).
    virtual int _sizeItemIndex() const { return -1; }
    // Everything but size and share equal.
    bool _isSameRowAs(const CMyRecord& newer) const;
    // Asks the list's reader for the entry's times once, when nobody knows them.
    void _askForMissingFacts() const;
    // The name cell (icon from the cache, or the path's own small icon without one).
    void _addNameItem(bool plainCaption, bool setFolder, bool folder);
    COLORREF _summaryColor(int index) const;

    CConfiguration* _configuration() const { return m_context ? m_context->configuration : nullptr; }
    CCachedIconManager* _iconCache() const { return m_context ? m_context->iconCache : nullptr; }

    // the flags first: they fill the space the base leaves after its own
    bool m_isPlainCaption = false;
    bool m_isFolder;
    mutable bool m_isFactsAsked = false;
    bool m_isNameInListFolder;
    int m_index;
    CString m_name; // the full path, or the name within the list's folder
    double m_size;
    double m_percent;
    const CListContext* m_context; // the list's; may be null
    std::unique_ptr<CString> m_unreadTooltip; // null: read (a long list holds few unread folders)
    CAnalyzeManager::CEntryFacts m_facts;
};

class CMyRecordDir : public CMyRecord {
public:
    using CMyRecord::CMyRecord;
    void setBarColor(COLORREF color) { m_barColor = color; }
    void buildItems() override;
    int showNewTimes() override;
    // Name, size, type and date keys without making cells.
    void GetSortKey(int itemIndex, CXTPReportColumn* column, CXTPReportSortKey& key) const override;

protected:
    int _sizeItemIndex() const override { return 1; }

private:
    COLORREF m_barColor = kDefaultBarColor;
};

class CRecordLargestFiles : public CMyRecord {
public:
    using CMyRecord::CMyRecord;
    void buildItems() override;

protected:
    int _sizeItemIndex() const override { return 2; }
};

class CRecordLargestDirs : public CMyRecord {
public:
    CRecordLargestDirs(const CString& path, double size, std::uint64_t fileCount, const CListContext* context);
    void setMaxima(std::uint64_t largestFileCount, std::uint64_t largestAverage);
    void buildItems() override;
    bool hasSameFigures(const CMyRecordBase& newer) const override;

    // size / count as an unsigned 64-bit integer (the quotient truncated), 0 without files.
    static std::uint64_t average(double size, std::uint64_t fileCount);

private:
    std::uint64_t m_fileCount;
    std::uint64_t m_largestFileCount = 1;
    std::uint64_t m_largestAverage = 1;
};

class CMyRecordDrives : public CMyRecordBase {
public:
    // root: the drive's root path ("" for the summary row, or when the drive list no longer names it).
    CMyRecordDrives(const CString& name, const CString& root, std::uint64_t capacity, std::uint64_t free,
                    CConfiguration* configuration, bool summary, bool writeProtected);

    bool isFolder() const override { return true; }
    bool isItem() const override { return !m_isSummary && !m_root.IsEmpty(); }
    CString getPath() const override { return m_isSummary ? CString() : m_root; } // none for the summary row
    void buildItems() override;
    bool hasSameFigures(const CMyRecordBase& newer) const override;
    void setIcon(const QIcon& icon) { m_icon = icon; }
    void setIndex(int index) override { m_index = index; }

    bool isSummary() const { return m_isSummary; }
    const CString& getName() const { return m_name; }
    std::uint64_t getCapacity() const { return m_capacity; }
    std::uint64_t getFree() const { return m_free; }

private:
    QIcon m_icon;
    CString m_name;
    CString m_root;
    std::uint64_t m_capacity;
    std::uint64_t m_free;
    int m_index = 0;
    CConfiguration* m_configuration; // not owned; may be null
    bool m_isSummary;
    bool m_isWriteProtected;
};
