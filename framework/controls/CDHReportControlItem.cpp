// The report grid's kit pieces: see CDHReportControlItem.h.
#include "CDHReportControlItem.h"

#include <QApplication>
#include <QPainter>

// Finds a cell in its record, keeps a cell's link as long as its caption and moves preview text
// past the check box column. Drawing and height measuring take the same shift, so the height is
// worked out for the width the text really gets.
int CDHReportRecord::IndexOf(const CXTPReportRecordItem* item) const
{
    for (int i = 0; item && i < GetItemCount(); ++i)
        if (GetItem(i) == item)
            return i;
    return -1;
}

void CDHReportControlItem::SetLink()
{
    if (!IsLink())
        AddHyperlink({0, GetCaption(nullptr).GetLength()});
}

void CDHReportControlItem::SetCaptionText(const CString& caption)
{
    SetCaption(caption);
    // A cell without a link stays plain. With one, a caption going from 3 to 8 characters takes
    // the link to 8.
    if (CXTPReportHyperlink* link = GetHyperlinkAt(0))
        link->length = caption.GetLength();
}

int CDHReportControlPreviewItem::_firstColumnShift() const
{
    const CXTPReportRecord* record = GetRecord();
    const CXTPReportRecordItem* first = record ? record->GetItem(0) : nullptr;
    if (!first || !first->GetHasCheckbox() || !m_report || m_report->GetShownColumns().empty())
        return 0;
    // The front shown column may belong to another cell than cell 0.
    return m_report->GetShownColumns().front()->GetWidth();
}

bool CDHReportControlPreviewItem::Draw(CXTPReportDrawArgs& args)
{
    const int shift = _firstColumnShift();
    if (shift > 0) {
        const QRect strip(args.rect.left(), args.rect.top(), shift, args.rect.height());
        args.painter->fillRect(strip, QApplication::palette().color(QPalette::Base));
        args.rect.setLeft(args.rect.left() + shift);
    }
    return CXTPReportRecordItemPreview::Draw(args);
}

int CDHReportControlPreviewItem::GetPreviewHeight(const QFont& font, int width) const
{
    return CXTPReportRecordItemPreview::GetPreviewHeight(font, width - _firstColumnShift());
}
