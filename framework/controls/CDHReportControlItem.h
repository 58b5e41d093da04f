// The report grid's pieces of the kit's report control: CDHReportRecord (a
// row's record), CDHReportControlItem (every cell: caption, optional check
// box, link, icon and in-place editing) and CDHReportControlPreviewItem (a record's preview
// text). Each hands out a weak reference of itself (weak()), so the grid's
// script objects reach the kit object they belong to while it exists and see
// nothing once the report dropped it: removing or sorting rows never leads a
// row or cell object to another row's record. Owned by the report control.
// User-interface thread.
#pragma once

#include <kit/CXTPReportControl.h>

#include <QPointer>

#include <memory>

// A weak reference to a kit object: null once the object is gone.
template <class T>
class CKitRef {
public:
    CKitRef() = default;
    explicit CKitRef(std::weak_ptr<T*> ref) : m_ref(std::move(ref)) {}
    T* get() const
    {
        const std::shared_ptr<T*> held = m_ref.lock();
        return held ? *held : nullptr;
    }

private:
    std::weak_ptr<T*> m_ref;
};

class CDHReportRecord : public CXTPReportRecord {
public:
    CDHReportRecord() : m_self(std::make_shared<CDHReportRecord*>(this)) {}
    CKitRef<CDHReportRecord> weak() const { return CKitRef<CDHReportRecord>(m_self); }
    // The position of the cell among the record's cells, or -1.
    int IndexOf(const CXTPReportRecordItem* item) const;

private:
    std::shared_ptr<CDHReportRecord*> m_self; // the anchor of weak()
};

class CDHReportControlItem : public CXTPReportRecordItem {
public:
    explicit CDHReportControlItem(const CString& caption)
        : CXTPReportRecordItem(caption), m_self(std::make_shared<CDHReportControlItem*>(this))
    {
    }
    CKitRef<CDHReportControlItem> weak() const { return CKitRef<CDHReportControlItem>(m_self); }

    // A link over the whole caption (its length follows the caption).
    void SetLink();
    bool IsLink() const { return GetHyperlinksCount() > 0; }
    void SetCaptionText(const CString& caption);
    // An edited text becomes the caption as a script's text would.
    void OnEditChanged(CXTPReportColumn*, const CString& text) override { SetCaptionText(text); }
    // The check state the grid last reported, so only real changes fire.
    bool GetRememberedCheck() const { return m_rememberedCheck; }
    void SetRememberedCheck(bool checked) { m_rememberedCheck = checked; }

private:
    std::shared_ptr<CDHReportControlItem*> m_self; // the anchor of weak()
    bool m_rememberedCheck = false;
};

class CDHReportControlPreviewItem : public CXTPReportRecordItemPreview {
public:
    CDHReportControlPreviewItem(const CString& text, CXTPReportControl* report)
        : CXTPReportRecordItemPreview(text), m_report(report),
          m_self(std::make_shared<CDHReportControlPreviewItem*>(this))
    {
    }
    CKitRef<CDHReportControlPreviewItem> weak() const { return CKitRef<CDHReportControlPreviewItem>(m_self); }
    // Beside a first cell with a check box the text starts after the first
    // column, the strip before it in the window colour.
    bool Draw(CXTPReportDrawArgs& args) override;
    int GetPreviewHeight(const QFont& font, int width) const override;

private:
    int _firstColumnShift() const;
    QPointer<CXTPReportControl> m_report; // the report that shows the record
    std::shared_ptr<CDHReportControlPreviewItem*> m_self;
};
