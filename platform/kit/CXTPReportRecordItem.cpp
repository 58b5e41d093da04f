#include "CXTPReportRecordItem.h"

#include "CXTPReportColumn.h"
#include "CXTPReportRecord.h"

#include <cstring>

CString CXTPReportRecordItem::GetCaption(CXTPReportColumn* /*column*/) const
{
    return m_caption;
}

bool CXTPReportRecordItem::Draw(CXTPReportDrawArgs& /*args*/)
{
    return false;
}

int CXTPReportSortKey::compare(const CXTPReportSortKey& a, const CXTPReportSortKey& b, bool ascending)
{
    if (a.isPinned || b.isPinned) {
        if (a.isPinned && b.isPinned)
            return 0;
        const int last = ascending ? 1 : -1;
        return a.isPinned ? last : -last;
    }
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    const int text = a.text.compare(b.text);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

std::string CXTPReportSortKey::foldText(std::string text, bool caseSensitive)
{
    if (!caseSensitive)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
    return text;
}

std::uint64_t CXTPReportSortKey::orderOf(double value)
{
    if (!(value > 0.0))
        return 0; // 0, -0 and NaN alike
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits); // positive doubles order as their bit patterns
    return bits;
}

bool CXTPReportRecordItem::IsCaseSensitive() const
{
    return m_record && m_record->GetRecords() && m_record->GetRecords()->IsCaseSensitive();
}

void CXTPReportRecordItem::GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const
{
    key.text = CXTPReportSortKey::foldText(GetCaption(column).str(), IsCaseSensitive());
}

int CXTPReportRecordItem::Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const
{
    if (!other)
        return 1;
    CXTPReportSortKey mine, theirs;
    GetSortKey(column, mine);
    other->GetSortKey(column, theirs);
    return CXTPReportSortKey::compare(mine, theirs, !column || column->IsSortAscending());
}

int CXTPReportRecordItem::HitTestHyperlink(const QRect& /*rect*/, const QPoint& /*point*/) const
{
    return -1;
}
