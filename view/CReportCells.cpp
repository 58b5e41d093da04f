/*
 * Supplies the cells of the results lists: names with icons, sizes, types, dates and links that
 * start system tools. Icon, type text and date are worked out when first needed and then kept, so
 * creating a row costs no lookup for them. Sort keys are built from the underlying values where
 * the caption would sort wrongly, as with sizes and dates. The type texts, the type cache and the
 * tool runner are shared by all cells; setTypeTexts has to come before a type cell resolves,
 * because a resolved cell keeps its text.
 */
#include "CReportCells.h"

#include "CCachedIconManager.h"
#include "CReportCellDrawing.h"

#include <KorvaneTranslationKey.h>
#include <CCommonUtils.h>
#include <CSharedTranslationClient.h>
#include <SystemTools.h>
#include <TextConv.h>
#include <ViewHelpers.h>

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <FileTime.h>
#include <shell/FileInfo.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The module-wide texts of the type cells (set when a results view window is made).
struct CTypeTexts {
    // Shown for a folder that is a reparse point, without asking the shell.
    CString junction;
    // Shown when the shell gives no type name.
    CString unrecognised;
};
CTypeTexts& typeTexts()
{
    static CTypeTexts texts; // owned by this function, written on the UI thread only
    return texts;
}

ISystemToolRunner*& toolRunner()
{
    static ISystemToolRunner* runner = nullptr; // not owned; null: the platform's spawn
    return runner;
}

QString shown(const CString& text)
{
    return toQString(text.view());
}

struct CLinkTexts {
    CString cleanup;
    CString tools;
};
// Translates at each call; the action cell stores the result, so an existing cell keeps the texts
// it was made with.
CLinkTexts linkTexts()
{
    CSharedTranslationClient translation;
    return CLinkTexts{
        translation.translate(KORVANE_KEY("ID_REPORTVIEW_ACTION_CLEANUP")),
        translation.translate(KORVANE_KEY("ID_REPORTVIEW_ACTION_TOOLS"))};
}
// Used both in the caption and in the measuring of the link areas, which have to agree.
constexpr const char* kLinkSeparator = "   ";

// The mark of a folder that could not be read, over the bottom-right of its
// icon: a red disc with a white bar (no entry), outlined to stand on any icon.
void drawUnreadMark(QPainter& p, const QRect& icon)
{
    // For a 16 pixel icon at x = 0, right() is 15 and the disc spans 6.5 to 15.5. Pen, brush and
    // antialiasing stay changed on return, so the caller has to save and restore the painter.
    const QRectF disc(icon.right() - 8.5, icon.bottom() - 8.5, 9.0, 9.0);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255), 1.0));
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(disc);
    p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::FlatCap));
    const double y = disc.center().y();
    p.drawLine(QPointF(disc.left() + 2.2, y), QPointF(disc.right() - 2.2, y));
}

} // namespace

// ---- CMyTextItem

CMyTextItem::CMyTextItem(const CString& path, bool plainCaption, const QIcon& icon, bool pinned,
                         CCachedIconManager* iconCache)
    : CXTPReportRecordItemText(plainCaption ? path : CString(std::string(captionOf(path.view())))), m_icon(icon), m_hasIcon(!icon.isNull()),
      m_isPinned(pinned), m_path(path), m_iconCache(iconCache)
{
}

// The result points into path, or is path itself, and is valid only as long as the caller's text.
std::string_view CMyTextItem::captionOf(std::string_view path)
{
    std::string_view name = path;
    if (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1); // "/x/a/" names "a"; the root stays "/"
    const std::size_t slash = name.size() > 1 ? name.rfind('/') : std::string_view::npos;
    if (slash != std::string_view::npos)
        name = name.substr(slash + 1);
    // "a//" loses one slash and leaves "a/", whose last part is empty; the whole path is then
    // shown rather than a blank name.
    return name.empty() ? path : name;
}

// An icon given to the constructor wins; otherwise the cache is asked once, with the folder and
// reparse flags as they stand at that moment. The flag is set even if the cache returns a null
// icon, so the question is not repeated at every paint.
QIcon CMyTextItem::resolveIcon()
{
    if (!m_hasIcon && m_iconCache) {
        m_icon = m_isFolder && m_isReparse ? m_iconCache->getJunctionIcon() : m_iconCache->getIcon(m_path, m_isFolder);
        m_hasIcon = true;
    }
    return m_icon;
}

bool CMyTextItem::Draw(CXTPReportDrawArgs& args)
{
    if (!args.painter)
        return false;
    QPainter& p = *args.painter;
    const QColor text = drawCellBackground(args);
    QRect rect = args.rect.adjusted(2, 0, -2, 0);
    const QIcon icon = resolveIcon();
    if (!icon.isNull()) {
        // In a row 12 pixels high the icon starts 2 pixels above the cell, so it is clipped to
        // keep it out of the neighbouring rows. The restore also removes the pen and brush of the
        // unread mark.
        p.save();
        p.setClipRect(args.rect);
        const QRect iconRect(args.rect.left() + 2, args.rect.top() + (args.rect.height() - 16) / 2, 16, 16);
        icon.paint(&p, iconRect);
        if (isUnread())
            drawUnreadMark(p, iconRect);
        p.restore();
        // The text starts 24 pixels into the cell, 6 beyond the icon, which covers 2 to 18.
        // Without an icon it starts at 2.
        rect.setLeft(rect.left() + 22);
    }
    drawCellText(p, rect, text, shown(GetCaption(args.column)), Qt::AlignLeft);
    return true;
}

CString CMyTextItem::GetTooltip(CXTPReportColumn* column) const
{
    // For an unread folder the tooltip gives the reason text instead of repeating the name.
    return isUnread() ? m_unreadTooltip : GetCaption(column);
}

// Needs no cell, only the values. Folders get rank 0 and files rank 1, so the two kinds stay apart
// whatever their names.
void CMyTextItem::sortKeyOf(std::string_view caption, bool folder, bool pinned, bool caseSensitive,
                            CXTPReportSortKey& key)
{
    key.isPinned = pinned;
    key.rank = folder ? 0 : 1;
    key.text = CXTPReportSortKey::foldText(std::string(caption), caseSensitive);
}

void CMyTextItem::GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const
{
    sortKeyOf(GetCaption(column).view(), m_isFolder, m_isPinned, IsCaseSensitive(), key);
}

// ---- CReportItemSize

CReportItemSize::CReportItemSize(std::uint64_t value, bool pinned)
    : CXTPReportRecordItemText(CCommonUtils::changeSizeToString(value)), m_value(value), m_isPinned(pinned)
{
}

// Sorts by the byte count: as text, a size starting with "10" would come before one starting with
// "9".
void CReportItemSize::GetSortKey(CXTPReportColumn* /*column*/, CXTPReportSortKey& key) const
{
    key.isPinned = m_isPinned;
    key.number = m_value;
}

// ---- CColumnItemType

CColumnItemType::CColumnItemType(const CString& path, bool folder, bool reparse)
    : m_path(path), m_isFolder(folder), m_isReparse(reparse)
{
}

// The returned reference is to a shared text, either one of the module's or an entry of the cache.
// Cache entries are never erased here, and growing the map does not move them.
const CString& CColumnItemType::typeTextOf(const CString& path, bool folder, bool reparse)
{
    if (folder && reparse)
        return typeTexts().junction;
    // one shell question per kind; the texts are the module's, so is the cache
    static std::unordered_map<std::string, CString> byKind; // written on the UI thread only
    const std::string kind = CCachedIconManager::kindOf(path.view(), folder, reparse);
    auto found = byKind.find(kind);
    if (found == byKind.end()) {
        SHFILEINFOA info{};
        CString text;
        // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the given attribute, so a
        // made-up name for the kind is enough and no file has to exist.
        if (SHGetFileInfoA(CCachedIconManager::nameOfKind(kind).c_str(),
                           folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
            text = CString(info.szTypeName);
        // An empty text is stored as well, so a kind the shell does not know is asked for only
        // once.
        found = byKind.emplace(kind, text).first;
    }
    // The substitute is chosen on return and not cached, so cells resolved after a later
    // setTypeTexts get the new text.
    return found->second.IsEmpty() ? typeTexts().unrecognised : found->second;
}

void CColumnItemType::sortKeyOf(const CString& typeText, bool caseSensitive, CXTPReportSortKey& key)
{
    key.text = CXTPReportSortKey::foldText(typeText.str(), caseSensitive);
}

void CColumnItemType::setTypeTexts(const CString& junction, const CString& unrecognised)
{
    typeTexts() = CTypeTexts{junction, unrecognised};
}

void CColumnItemType::resolve() const
{
    if (m_isResolved)
        return;
    // Set before the work, so a caption request coming from within SetValue would return at the
    // check above.
    m_isResolved = true;
    const_cast<CColumnItemType*>(this)->SetValue(typeTextOf(m_path, m_isFolder, m_isReparse));
}

// Drawing and sorting also get their text through here, so whichever comes first resolves the
// type.
CString CColumnItemType::GetCaption(CXTPReportColumn* column) const
{
    resolve();
    return CXTPReportRecordItemText::GetCaption(column);
}

bool CColumnItemType::Draw(CXTPReportDrawArgs& args)
{
    return drawOwnCaption(*this, args);
}

void CColumnItemType::GetSortKey(CXTPReportColumn* column, CXTPReportSortKey& key) const
{
    sortKeyOf(GetCaption(column), IsCaseSensitive(), key);
}

// ---- CColumnLastModification

CColumnLastModification::CColumnLastModification(const CString& path) : m_path(path) {}

// Unchanged times keep the formatted text. Changed times clear it only if it was already worked
// out; the next caption or sort request then formats the new date.
void CColumnLastModification::setFileTimes(std::uint64_t writeTime, std::uint64_t creationTime)
{
    if (writeTime == m_writeTime && creationTime == m_creationTime)
        return;
    m_writeTime = writeTime;
    m_creationTime = creationTime;
    if (!m_isTried)
        return;
    m_isTried = m_isDated = m_isFailed = false;
    m_time = 0;
    SetValue(CString());
}

bool CColumnLastModification::shownTimeOf(std::uint64_t writeTime, std::uint64_t creationTime,
                                          std::int64_t* seconds)
{
    // the creation time: the birth time where the file system keeps one (the scan
    // and the reader give the last write in its place where it does not)
    const std::uint64_t shown = creationTime ? creationTime : writeTime;
    // Both times are 0, so there is no date to show, and *seconds is left untouched. With a
    // creation time of 0 and a write time set, the write time is used.
    if (shown == 0)
        return false;
    *seconds = std::int64_t(fileTimeToTimeT(fileTimeFromU64(shown)));
    return true;
}

void CColumnLastModification::resolve() const
{
    if (m_isTried)
        return;
    m_isTried = true;
    // Failure is assumed until the text is set, so the early return leaves an undated cell with an
    // empty caption.
    m_isFailed = true;
    if (!shownTimeOf(m_writeTime, m_creationTime, &m_time))
        return;
    // The date is shown in local time and in the long format of the default locale.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(m_time);
    const_cast<CColumnLastModification*>(this)->SetValue(
        CString(QLocale().toString(when, QLocale::LongFormat).toStdString()));
    m_isDated = true;
    m_isFailed = false;
}

CString CColumnLastModification::GetCaption(CXTPReportColumn* column) const
{
    resolve();
    return CXTPReportRecordItemText::GetCaption(column);
}

bool CColumnLastModification::Draw(CXTPReportDrawArgs& args)
{
    return drawOwnCaption(*this, args);
}

// Undated cells get rank 1 and the number 0, so they form a group of their own and do not mix with
// real times near 0.
void CColumnLastModification::sortKeyOf(bool dated, std::int64_t time, CXTPReportSortKey& key)
{
    key.rank = dated ? 0 : 1;
    key.number = dated ? CXTPReportSortKey::orderOf(time) : 0;
}

void CColumnLastModification::GetSortKey(CXTPReportColumn* /*column*/, CXTPReportSortKey& key) const
{
    // This key does not go through GetCaption, so without the call a cell not yet drawn would sort
    // as undated.
    resolve();
    sortKeyOf(m_isDated, m_time, key);
}

// ---- CActionItem

CActionItem::CActionItem(const CString& root, bool writeProtected)
    : m_root(root),
      m_isWriteProtected(writeProtected),
      m_hasCleanupLink(!writeProtected && CSystemTools::isAvailable(SystemTool::DiskCleanup)),
      m_hasToolsLink(CSystemTools::isAvailable(SystemTool::DriveTools))
{
    // Both texts are kept even if a link is unavailable, because Draw then shows it in grey.
    const CLinkTexts texts = linkTexts();
    m_cleanupText = texts.cleanup;
    m_toolsText = texts.tools;
    SetValue(m_cleanupText + kLinkSeparator + m_toolsText);
}

void CActionItem::setToolRunner(ISystemToolRunner* runner)
{
    // Read again at each action, so existing cells use the new runner too. It has to stay alive
    // until it is replaced.
    toolRunner() = runner;
}

void CActionItem::runAction(int link)
{
    // link counts only the available links, in the same order as HitTestHyperlink: if just the
    // drive tools are available, link 0 starts them.
    std::vector<SystemTool> links;
    if (m_hasCleanupLink)
        links.push_back(SystemTool::DiskCleanup);
    if (m_hasToolsLink)
        links.push_back(SystemTool::DriveTools);
    // The -1 that HitTestHyperlink returns for a miss ends here.
    if (link < 0 || link >= int(links.size()) || m_root.IsEmpty())
        return;
    ISystemToolRunner& runner = toolRunner() ? *toolRunner() : defaultSystemToolRunner();
    CSystemTools::run(links[std::size_t(link)], m_root.str(), runner);
}

// Computes both link areas for drawing and for hit testing, so a click lands on what is seen. The
// widths come from the application font, the one Draw uses.
void CActionItem::_pieces(const QRect& rect, QRect* cleanup, QRect* tools) const
{
    const QFontMetrics metrics(QApplication::font());
    const QRect inner = rect.adjusted(2, 1, -2, 0);
    // a little room beyond the advance: an underlined or hinted text may need it
    const int cleanupWidth = metrics.horizontalAdvance(shown(m_cleanupText)) + 3;
    const int separatorWidth = metrics.horizontalAdvance(QString::fromLatin1(kLinkSeparator));
    const int toolsWidth = metrics.horizontalAdvance(shown(m_toolsText)) + 3;
    *cleanup = QRect(inner.left(), inner.top(), std::min(cleanupWidth, inner.width()), inner.height());
    // Uses the full cleanup width even when that text is cut. With widths 83 and 9 the tools start
    // at 94; a cell 90 wide ends its inner area at 88, which leaves -6, so their width becomes 0.
    const int toolsLeft = inner.left() + cleanupWidth + separatorWidth;
    *tools = QRect(toolsLeft, inner.top(), std::max(0, std::min(toolsWidth, inner.right() + 1 - toolsLeft)),
                   inner.height());
}

bool CActionItem::Draw(CXTPReportDrawArgs& args)
{
    if (!args.painter)
        return false;
    QPainter& p = *args.painter;
    const QColor text = drawCellBackground(args);
    // On a selected row both texts take the highlight's text colour, and only the underline still
    // marks an available link.
    const QColor grey = args.isSelected ? text : QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    const QColor link = args.isSelected ? text : QApplication::palette().color(QPalette::Link);
    QRect cleanup, tools;
    _pieces(args.rect, &cleanup, &tools);
    QFont plain = QApplication::font();
    QFont underlined = plain;
    underlined.setUnderline(true);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setFont(m_hasCleanupLink ? underlined : plain);
    p.setPen(m_hasCleanupLink ? link : grey);
    p.drawText(cleanup, flags,
               QFontMetrics(p.font()).elidedText(shown(m_cleanupText), Qt::ElideRight, cleanup.width()));
    if (tools.width() > 0) {
        p.setFont(m_hasToolsLink ? underlined : plain);
        p.setPen(m_hasToolsLink ? link : grey);
        p.drawText(tools, flags,
                   QFontMetrics(p.font()).elidedText(shown(m_toolsText), Qt::ElideRight, tools.width()));
    }
    return true;
}

// Only the size of rect counts, so point has to be relative to the cell's top left corner.
int CActionItem::HitTestHyperlink(const QRect& rect, const QPoint& point) const
{
    QRect cleanup, tools;
    _pieces(QRect(QPoint(0, 0), rect.size()), &cleanup, &tools);
    int index = 0;
    if (m_hasCleanupLink) {
        if (cleanup.contains(point))
            return index;
        // An unavailable cleanup link takes no number, so the tools link is 1 after it and 0
        // without it.
        ++index;
    }
    if (m_hasToolsLink && tools.contains(point))
        return index;
    return -1;
}
