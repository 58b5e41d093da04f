// CXTPReportRecordItem: one cell of a report record: its caption, icon and
// hyperlinks; it may draw itself (Draw) and decides the sort order against a
// cell of the same column (Compare). CXTPReportRecordItemText is a plain text
// cell. Owned by its record. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <QIcon>
#include <QRect>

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
    // < 0, 0, > 0 as this cell sorts before, with or after the other (the
    // captions, case-insensitively unless the records are case-sensitive).
    virtual int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other);
    // The hyperlink under the point (cell coordinates within rect), or -1.
    virtual int HitTestHyperlink(const QRect& rect, const QPoint& point) const;

private:
    friend class CXTPReportRecord;
    CString m_caption;
    QIcon m_icon;
    CXTPReportRecord* m_record = nullptr; // the owner
};

class KV_EXPORT CXTPReportRecordItemText : public CXTPReportRecordItem {
public:
    explicit CXTPReportRecordItemText(const CString& text = CString()) : CXTPReportRecordItem(text) {}
    void SetValue(const CString& text) { SetCaption(text); }
    CString GetValue() const { return GetCaption(nullptr); }
};
