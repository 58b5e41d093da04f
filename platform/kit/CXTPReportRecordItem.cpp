#include "CXTPReportRecordItem.h"

#include "CXTPReportRecord.h"

CString CXTPReportRecordItem::GetCaption(CXTPReportColumn* /*column*/) const
{
    return m_caption;
}

bool CXTPReportRecordItem::Draw(CXTPReportDrawArgs& /*args*/)
{
    return false;
}

int CXTPReportRecordItem::Compare(CXTPReportColumn* column, CXTPReportRecordItem* other)
{
    if (!other)
        return 1;
    const CString a = GetCaption(column), b = other->GetCaption(column);
    const bool caseSensitive = m_record && m_record->GetRecords() && m_record->GetRecords()->IsCaseSensitive();
    return caseSensitive ? a.Compare(b) : a.CompareNoCase(b);
}

int CXTPReportRecordItem::HitTestHyperlink(const QRect& /*rect*/, const QPoint& /*point*/) const
{
    return -1;
}
