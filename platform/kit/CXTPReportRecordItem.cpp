/*
 * Gives report cells their default behaviour, built mainly on the caption. GetSortKey turns the
 * caption into a key, with case folded by the rule IsCaseSensitive finds through the owning
 * record, and the static compare orders two such keys. The code here asks the virtual GetCaption
 * and not the stored text, so a derived cell that overrides it changes its sorting and preview
 * too.
 */
#include "CXTPReportRecordItem.h"

#include "CXTPReportColumn.h"
#include "CXTPReportRecord.h"

#include <TextConv.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>

CString CXTPReportRecordItem::GetCaption(CXTPReportColumn* /*column*/) const
{
    return m_caption;
}

void CXTPReportRecordItem::OnEditChanged(CXTPReportColumn* /*column*/, const CString& text)
{
    SetCaption(text);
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
        // A descending caller swaps the arguments, so the pinned answer must turn round as well:
        // with ascending false a pinned a gives -1, which after the swap still puts the pinned key
        // last.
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

// For example 0.5 has the bits 0x3FE0000000000000 and 1.0 has 0x3FF0000000000000, so the integers
// compare as the doubles do.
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

int CXTPReportRecordItem::HitTestHyperlink(const QRect& rect, const QPoint& point) const
{
    if (m_hyperlinks.empty())
        return -1;
    // The point counts from the cell's own corner, so rect is moved to the origin first. The
    // links' start and length play no part: a hit is link 0.
    return QRect(QPoint(0, 0), rect.size()).contains(point) ? 0 : -1;
}

int CXTPReportRecordItem::AddHyperlink(const CXTPReportHyperlink& link)
{
    m_hyperlinks.push_back(link);
    return int(m_hyperlinks.size()) - 1;
}

CXTPReportHyperlink* CXTPReportRecordItem::GetHyperlinkAt(int index)
{
    return index >= 0 && index < int(m_hyperlinks.size()) ? &m_hyperlinks[std::size_t(index)] : nullptr;
}

namespace {
constexpr int kPreviewMargin = 2; // above and below the preview text
}

bool CXTPReportRecordItemPreview::Draw(CXTPReportDrawArgs& args)
{
    const QPalette palette = qApp ? QApplication::palette() : QPalette();
    args.painter->setPen(palette.color(args.isSelected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QRect text = args.rect.adjusted(kIndent, kPreviewMargin, -kPreviewMargin, -kPreviewMargin);
    args.painter->drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                           toQString(GetCaption(nullptr).view()));
    return true;
}

int CXTPReportRecordItemPreview::GetPreviewHeight(const QFont& font, int width) const
{
    const QString text = toQString(GetCaption(nullptr).view());
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    // Takes off the same indent and margin as Draw, so both wrap the text at one width. The floor
    // of eight average characters keeps a very narrow strip from giving an enormous height.
    const int room = std::max(width - kIndent - kPreviewMargin, metrics.averageCharWidth() * 8);
    return metrics.boundingRect(QRect(0, 0, room, 100000), int(Qt::AlignLeft | Qt::TextWordWrap), text).height() +
           2 * kPreviewMargin;
}
