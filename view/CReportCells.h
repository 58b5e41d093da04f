// The text cells of the results lists: names with icons (CMyTextItem), byte
// counts (CReportItemSize), shell type names (CColumnItemType), modification
// dates (CColumnLastModification) and a drive's tool links (CActionItem), each
// with its sort key (the records of long lists give the same keys from their
// own data, through the static sortKeyOf functions). Small cells of one
// family, kept together. Type and date cells resolve on their first draw or
// comparison. User-interface thread.
//
// Choices made for this system:
// - No cell touches the file system: the icon and the type name come from the
//   name and the scan's folder and reparse bits (cached by kind: extension or
//   bare name), the date from the time the scan or the list's file-facts
//   reader handed the record.
// - The date is the creation time (stx_btime where the file system keeps one,
//   else stx_mtime; the link itself for a symbolic link), shown in the user's
//   long date and time format through QLocale; nothing sets the C library's locale.
// - The action links start the configured disk clean-up and drive tools
//   (SystemTools.h) for the drive's root path; a tool that is not installed
//   has no link (its text stays, greyed).
#pragma once

#include <kit/CXTPReportRecordItem.h>

#include <CString.h>

#include <QIcon>

#include <cstdint>
#include <ctime>
#include <string_view>

class CCachedIconManager;
class ISystemToolRunner;

class CMyTextItem : public CXTPReportRecordItemText {
public:
    CMyTextItem(const CString& path, bool plainCaption, const QIcon& icon, bool pinned,
                CCachedIconManager* iconCache);

    virtual void setFolder(bool folder) { m_isFolder = folder; }
    // A folder that could not be read: its icon carries a mark, and the text
    // (why, translated) is the cell's tooltip. Empty: a folder that was read.
    void setUnread(const CString& tooltip) { m_unreadTooltip = tooltip; }
    bool isUnread() const { return !m_unreadTooltip.IsEmpty(); }
    CString GetTooltip(CXTPReportColumn* column) const override;
    virtual void setIconManager(CCachedIconManager* cache) { m_iconCache = cache; }
    // The icon drawn (resolved through the cache on the first draw).
    virtual QIcon resolveIcon();
    // The entry is a link or a mount root (a folder one shows the junction icon).
    void setReparse(bool reparse) { m_isReparse = reparse; }

    bool Draw(CXTPReportDrawArgs& args) override;
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;
    // Pinned last; folders before files; then the caption.
    static void sortKeyOf(std::string_view caption, bool folder, bool pinned, bool caseSensitive,
                          CXTPReportSortKey& key);
    // The caption of a path not shown whole: its last component (the whole path when that is empty).
    static std::string_view captionOf(std::string_view path);
    // The icon for the control's own measuring (rows are as high as a small icon needs).
    QIcon GetIcon() const override { return const_cast<CMyTextItem*>(this)->resolveIcon(); }

    bool isFolder() const { return m_isFolder; }
    bool isPinned() const { return m_isPinned; }
    const CString& getPath() const { return m_path; }

private:
    QIcon m_icon;
    bool m_hasIcon;
    bool m_isPinned;
    bool m_isFolder = false;
    bool m_isReparse = false;
    CString m_path;
    CString m_unreadTooltip;
    CCachedIconManager* m_iconCache; // the list's; may be null
};

class CReportItemSize : public CXTPReportRecordItemText {
public:
    CReportItemSize(std::uint64_t value, bool pinned);
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;
    std::uint64_t getValue() const { return m_value; }

private:
    std::uint64_t m_value;
    bool m_isPinned;
};

class CColumnItemType : public CXTPReportRecordItemText {
public:
    // folder, reparse: the scan's bits of the entry.
    CColumnItemType(const CString& path, bool folder, bool reparse);
    CString GetCaption(CXTPReportColumn* column) const override;
    bool Draw(CXTPReportDrawArgs& args) override;
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;
    void resolve() const;

    // The module-wide texts the results view translates when its window is made.
    static void setTypeTexts(const CString& junction, const CString& unrecognised);
    // The type text of an entry by its kind (a reparse folder's, a folder's, or
    // the file type of the name), the same text for every name of one kind.
    static const CString& typeTextOf(const CString& path, bool folder, bool reparse);
    static void sortKeyOf(const CString& typeText, bool caseSensitive, CXTPReportSortKey& key);

private:
    CString m_path;
    bool m_isFolder;
    bool m_isReparse;
    mutable bool m_isResolved = false;
};

class CColumnLastModification : public CXTPReportRecordItemText {
public:
    explicit CColumnLastModification(const CString& path);
    CString GetCaption(CXTPReportColumn* column) const override;
    bool Draw(CXTPReportDrawArgs& args) override;
    void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const override;
    void resolve() const;
    bool isDated() const { return m_isDated; }
    // Seconds since the epoch of the creation (the birth time, else the last
    // modification where the file system keeps none); valid when dated. Shown
    // in the locale's full date and time.
    std::int64_t getTime() const { return m_time; }
    // The entry's times as the scan or the file-facts reader found them
    // (FILETIME ticks, 0: not known). Other times than the cell had are
    // resolved anew when it is next drawn or asked.
    void setFileTimes(std::uint64_t writeTime, std::uint64_t creationTime);
    // Undated sorts after dated; then the times.
    static void sortKeyOf(bool dated, std::int64_t time, CXTPReportSortKey& key);
    // The seconds since the epoch a cell shows for those times; false when not known.
    static bool shownTimeOf(std::uint64_t writeTime, std::uint64_t creationTime, std::int64_t* seconds);

private:
    CString m_path;
    std::uint64_t m_writeTime = 0;
    std::uint64_t m_creationTime = 0;
    mutable std::int64_t m_time = 0;
    mutable bool m_isDated = false;
    mutable bool m_isFailed = false;
    mutable bool m_isTried = false;
};

class CActionItem : public CXTPReportRecordItemText {
public:
    CActionItem(const CString& root, bool writeProtected);

    // 0 the clean-up link, 1 the tools link (as shown: counting only the links present).
    virtual void runAction(int link);

    bool Draw(CXTPReportDrawArgs& args) override;
    int HitTestHyperlink(const QRect& rect, const QPoint& point) const override;

    // The runner the links start their tools with (null: the platform's spawn).
    static void setToolRunner(ISystemToolRunner* runner);
    const CString& getRoot() const { return m_root; }
    bool hasCleanupLink() const { return m_hasCleanupLink; }
    bool hasToolsLink() const { return m_hasToolsLink; }

private:
    // The two pieces' rectangles in a cell rectangle (clean-up, tools).
    void _pieces(const QRect& rect, QRect* cleanup, QRect* tools) const;

    CString m_root;
    CString m_cleanupText;
    CString m_toolsText;
    bool m_isWriteProtected;
    bool m_hasCleanupLink;
    bool m_hasToolsLink;
};
