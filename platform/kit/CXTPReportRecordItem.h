// CXTPReportRecordItem: one cell of a report record: its caption, icon,
// check box and hyperlinks; it may draw itself (Draw) and gives the key it
// sorts by (GetSortKey, taken once per sort; Compare compares two cells by
// their keys). CXTPReportRecordItemText is a plain text cell;
// CXTPReportRecordItemPreview is the preview text a record shows below its
// cells. Owned by its record. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <QIcon>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class CXTPReportColumn;
class CXTPReportRecord;
class QPainter;

// What a cell is drawn with.
struct KV_EXPORT CXTPReportDrawArgs {
    QPainter* painter = nullptr;
    QRect rect;               // the cell's rectangle
    bool isSelected = false;
    bool isFocused = false;
    CXTPReportColumn* column = nullptr;
};

// A hyperlink over part of a cell's caption (character positions).
struct KV_EXPORT CXTPReportHyperlink {
    int start = 0;
    int length = 0;
};

// What a cell sorts by. A pinned key stays last in either direction; others
// sort by rank, then number, then text (bytes), the direction reversing all three.
struct KV_EXPORT CXTPReportSortKey {
    bool isPinned = false;
    int rank = 0;
    std::uint64_t number = 0;
    std::string text;

    // < 0, 0, > 0 as a sorts before, with or after b in an ascending sort; in a
    // descending sort (ascending false) the caller compares (b, a), and a pinned
    // key still answers "last".
    static int compare(const CXTPReportSortKey& a, const CXTPReportSortKey& b, bool ascending);
    // text as the records compare it: bytes, ASCII letters folded unless case-sensitive.
    static std::string foldText(std::string text, bool caseSensitive);
    // A signed number (a time) as an unsigned one of the same order.
    static std::uint64_t orderOf(std::int64_t value) { return std::uint64_t(value) ^ (std::uint64_t(1) << 63); }
    // A non-negative double (a fraction) as an unsigned number of the same order.
    static std::uint64_t orderOf(double value);
};

class KV_EXPORT CXTPReportRecordItem {
public:
    CXTPReportRecordItem() = default;
    explicit CXTPReportRecordItem(const CString& caption) : m_caption(caption) {}
    CXTPReportRecordItem(const CXTPReportRecordItem&) = delete;
    CXTPReportRecordItem& operator=(const CXTPReportRecordItem&) = delete;
    virtual ~CXTPReportRecordItem() = default;

    virtual CString GetCaption(CXTPReportColumn* column) const;
    // The cell's tooltip: its caption unless the cell says more.
    virtual CString GetTooltip(CXTPReportColumn* column) const { return GetCaption(column); }
    void SetCaption(const CString& caption) { m_caption = caption; }
    virtual QIcon GetIcon() const { return m_icon; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    CXTPReportRecord* GetRecord() const { return m_record; }

    // Draws the cell; false leaves the drawing of icon and caption to the control.
    virtual bool Draw(CXTPReportDrawArgs& args);
    // The key this cell sorts by: the caption, case-insensitively unless the
    // records are case-sensitive.
    virtual void GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const;
    // < 0, 0, > 0 as this cell sorts before, with or after the other in the
    // column's direction (their sort keys; a pinned cell is last either way).
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const;
    // The records' case rule (false outside records).
    bool IsCaseSensitive() const;
    // The hyperlink under the point (cell coordinates within rect), or -1.
    // By default a cell with hyperlinks is one link over its whole area.
    virtual int HitTestHyperlink(const QRect& rect, const QPoint& point) const;

    // A check box before the icon and caption, toggled by a click on it or by
    // Space while the cell has the focus (the control then notifies).
    void HasCheckbox(bool hasCheckbox) { m_hasCheckbox = hasCheckbox; }
    bool GetHasCheckbox() const { return m_hasCheckbox; }
    bool IsChecked() const { return m_isChecked; }
    void SetChecked(bool checked) { m_isChecked = checked; }
    // Whether the cell takes the focus of a control that focuses cells, and
    // whether it is edited in place (in a control that allows editing): the
    // editor holds GetEditText, and OnEditChanged takes what was committed.
    void SetFocusable(bool focusable) { m_isFocusable = focusable; }
    bool IsFocusable() const { return m_isFocusable; }
    void SetEditable(bool editable) { m_isEditable = editable; }
    bool IsEditable() const { return m_isEditable; }
    // The text an editor opens with: the caption unless the cell says otherwise.
    virtual CString GetEditText(CXTPReportColumn* column) const { return GetCaption(column); }
    // The text committed in the cell's editor: by default it becomes the caption.
    virtual void OnEditChanged(CXTPReportColumn* column, const CString& text);
    // Hyperlinks are drawn underlined in the palette's link colour; the index of the new one.
    int AddHyperlink(const CXTPReportHyperlink& link);
    int GetHyperlinksCount() const { return int(m_hyperlinks.size()); }
    // The link at that index, or null (valid until links are added).
    CXTPReportHyperlink* GetHyperlinkAt(int index);

private:
    friend class CXTPReportRecord;
    CString m_caption;
    QIcon m_icon;
    std::vector<CXTPReportHyperlink> m_hyperlinks;
    CXTPReportRecord* m_record = nullptr; // the owner
    bool m_hasCheckbox = false;
    bool m_isChecked = false;
    bool m_isFocusable = true;
    bool m_isEditable = false;
};

class KV_EXPORT CXTPReportRecordItemText : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemText(const CString& text = CString()) : CXTPReportRecordItem(text) {}
    void SetValue(const CString& text) { SetCaption(text); }
    CString GetValue() const { return GetCaption(nullptr); }
};

// The preview text of a record, drawn across the row below its cells while the
// control is in preview mode. Draw gets the strip's rectangle; the default
// draws the caption word-broken, 19 pixels in from the strip's left.
class KV_EXPORT CXTPReportRecordItemPreview : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemPreview(const CString& text = CString()) : CXTPReportRecordItem(text) {}
    bool Draw(CXTPReportDrawArgs& args) override;
    // The strip's height for the text at that width (the kit's indents included).
    virtual int GetPreviewHeight(const QFont& font, int width) const;
    // The left indent of the text in the strip.
    static constexpr int kIndent = 19;
};
