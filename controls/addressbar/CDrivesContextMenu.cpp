// CDrivesContextMenu: building the drives menu's entries, filling a popup
// menu with them, measuring and painting them, and navigating to the chosen one.
#include "CDrivesContextMenu.h"

#include <Volumes.h>
#include <kit/CXTPPaintManager.h>
#include <shell/FileInfo.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>
#include <shell/StrRet.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kIndentPixels = 20;
constexpr int kTextLeft = 24;
constexpr int kIconLeft = 3;

// CompareIDs puts its order in the low 16 bits as a signed number: 0xFFFF is -1 (before), 0 equal,
// 1 after. Without the cast to short, 0xFFFF would read as 65535 and sort the wrong way.
short orderOf(HRESULT compared) { return static_cast<short>(compared & 0xFFFF); }

// The wait cursor while the host navigates, whatever the outcome.
class CWaitCursor {
public:
    CWaitCursor()
    {
        if (QApplication::instance())
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (QApplication::instance())
            QApplication::restoreOverrideCursor();
    }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // restore twice.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The holder takes over the list the shell allocated. It stays empty when the folder is missing,
// and buildEntries tests for that before using it.
CTrelliqPidl specialFolder(int csidl)
{
    LPITEMIDLIST list = nullptr;
    CTrelliqPidl held;
    if (SUCCEEDED(SHGetSpecialFolderLocation(0, csidl, &list)) && list)
        held.attach(list);
    return held;
}

// The "X:\" form of a drive root's parsing name gives its letter.
char driveLetterOf(const std::string& parsingName)
{
    // "C:\" gives 'C'; a longer path or one without the colon and backslash gives 0. The cast to
    // unsigned char is needed because isalpha is undefined for negative values, which bytes of
    // UTF-8 text can be.
    if (parsingName.size() == 3 && std::isalpha(static_cast<unsigned char>(parsingName[0])) &&
        parsingName[1] == ':' && parsingName[2] == '\\')
        return parsingName[0];
    return 0;
}

// Puts "&" in front of the first "X:" (either case) of a name.
std::string markDriveLetter(const std::string& name, char letter)
{
    // Both sides are lowered before comparing. "Data (C:)" with letter 'c' becomes "Data (&C:)"; a
    // name without the letter and colon comes back unchanged.
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(name[i]))) == lower && name[i + 1] == ':')
            return name.substr(0, i) + "&" + name.substr(i);
    return name;
}

// The menu text of an entry: its own "&" doubled so it shows as itself, "&"
// in front of its drive letter, children of Computer set in by spaces (the
// menu has no owner-drawn indent).
QString menuText(const CDrivesMenuEntry& entry)
{
    std::string name;
    for (const char c : entry.name)
        name += c == '&' ? std::string("&&") : std::string(1, c);
    // Marking comes after the doubling, or the added "&" would be doubled too. "R&D (D:)" first
    // becomes "R&&D (D:)", then "R&&D (&D:)"; the first D is passed over because no colon follows
    // it.
    if (entry.mnemonic)
        name = markDriveLetter(name, entry.mnemonic);
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    return entry.indent > 0 ? QString(entry.indent * 4, QLatin1Char(' ')) + text : text;
}

} // namespace

HRESULT CDrivesContextMenu::FinalConstruct() { return SHGetDesktopFolder(&m_desktop); }

// The list must be absolute, since its name is asked of the desktop folder. A null list adds
// nothing; a name or icon that can't be had leaves that field empty, but the entry is still added.
void CDrivesContextMenu::_addListEntry(PCIDLIST_ABSOLUTE list, int indent)
{
    if (!list)
        return;
    CDrivesMenuEntry entry;
    entry.list = CTrelliqPidl(list);
    entry.indent = indent;
    // the name whole from the folder (the file-information record would cut it)
    if (m_desktop) {
        STRRET name{};
        if (SUCCEEDED(m_desktop->GetDisplayNameOf(list, SHGDN_NORMAL, &name)))
            if (const auto text = KvTextOfStrRet(&name, list))
                entry.name = *text;
    }
    SHFILEINFOA info{};
    if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof(info),
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_PIDL)) {
        // With SHGFI_ICON the caller owns the handle, so it is destroyed once the QIcon has been
        // made; otherwise every rebuild of the menu would leak one per entry.
        entry.icon = KvIconOf(info.hIcon);
        DestroyIcon(info.hIcon);
    }
    m_entries.push_back(std::move(entry));
}

void CDrivesContextMenu::_addSeparator()
{
    CDrivesMenuEntry separator;
    separator.isSeparator = true;
    m_entries.push_back(std::move(separator));
}

// One flat entry for each volume whose root the desktop can parse; the others are left out. No
// mnemonics and no separators are set in this mode.
void CDrivesContextMenu::_addFileSystemEntries()
{
    if (!m_desktop)
        return;
    for (const CVolumeInfo& volume : CVolumeTable::defaultTable()->listVolumes()) {
        const CComBSTR root(volume.rootPath);
        LPITEMIDLIST list = nullptr;
        if (FAILED(m_desktop->ParseDisplayName(0, nullptr, root, nullptr, &list, nullptr)) || !list)
            continue;
        CTrelliqPidl held;
        held.attach(list);
        _addListEntry(held.get(), 0);
    }
}

// Adds Computer, then its child folders in the folder's own order, then a closing separator. If
// the folder can't be bound, Computer stands alone without that separator.
void CDrivesContextMenu::_addComputerEntries(PCIDLIST_ABSOLUTE computer)
{
    _addListEntry(computer, 0);
    CComPtr<IShellFolder> folder;
    if (FAILED(trelliqBindFolder(m_desktop, computer, &folder)) || !folder)
        return;
    CComPtr<IEnumIDList> items;
    std::vector<CTrelliqPidl> children;
    if (SUCCEEDED(folder->EnumObjects(0, SHCONTF_FOLDERS, &items)) && items) {
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        // Next hands over one list at a time, which the caller must free, so each goes straight
        // into a holder. The end of the items gives another code than S_OK and stops the loop.
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
            CTrelliqPidl held;
            held.attach(child);
            children.push_back(std::move(held));
        }
    }
    IShellFolder* order = folder;
    // Children that compare as equal keep the order in which they were enumerated.
    std::stable_sort(children.begin(), children.end(), [order](const CTrelliqPidl& a, const CTrelliqPidl& b) {
        return orderOf(order->CompareIDs(0, a.get(), b.get())) < 0;
    });
    bool hasSeparatedOthers = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const CTrelliqPidl& child = children[i];
        const auto item = KvReadItem(child.get());
        const auto parsing = trelliqDisplayName(folder, child.get(), SHGDN_FORPARSING);
        const char letter = parsing ? driveLetterOf(*parsing) : 0;
        // volumes are this system's drives; anything else Computer holds follows a separator
        const bool isDrive = letter != 0 || (item && item->kind == ShellItemKind::Volume);
        // The flag lets the separator in once only, before the first child that is no drive.
        // Children C, D and two other folders give C, D, separator, other, other.
        if (!isDrive && !hasSeparatedOthers) {
            hasSeparatedOthers = true;
            _addSeparator();
        }
        // Children are relative to Computer, while _addListEntry and later navigation need
        // absolute lists, so the two are joined.
        const CTrelliqPidl absolute(computer, child.get());
        _addListEntry(absolute.get(), 1);
        // Must directly follow _addListEntry, because back() has to be the entry just added for
        // this child.
        if (letter)
            m_entries.back().mnemonic = letter;
    }
    _addSeparator();
}

// Entry positions serve as command numbers, so a rebuild may change what a number means. The order
// is user folders, Computer with its children, network, then the remaining desktop folders. The
// five special folders are held to the end, since the last loop compares against them to avoid
// listing one twice.
void CDrivesContextMenu::buildEntries()
{
    m_entries.clear();
    if (m_isFileSystemMode) {
        _addFileSystemEntries();
        return;
    }
    const CTrelliqPidl documents = specialFolder(CSIDL_PERSONAL);
    const CTrelliqPidl pictures = specialFolder(CSIDL_MYPICTURES);
    const CTrelliqPidl music = specialFolder(CSIDL_MYMUSIC);
    const CTrelliqPidl computer = specialFolder(CSIDL_DRIVES);
    const CTrelliqPidl network = specialFolder(CSIDL_NETWORK);

    const std::size_t before = m_entries.size();
    for (const CTrelliqPidl* folder : {&documents, &pictures, &music})
        if (*folder)
            _addListEntry(folder->get(), 0);
    // The separator is added only when at least one of the three folders was found, so the menu
    // doesn't begin with one.
    if (m_entries.size() > before)
        _addSeparator();
    if (computer)
        _addComputerEntries(computer.get());
    if (network) {
        _addListEntry(network.get(), 0);
        _addSeparator();
    }
    if (!m_desktop)
        return;
    CComPtr<IEnumIDList> items;
    if (FAILED(m_desktop->EnumObjects(0, SHCONTF_FOLDERS, &items)) || !items)
        return;
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
        CTrelliqPidl held;
        held.attach(child);
        bool isListed = false;
        for (const CTrelliqPidl* known : {&documents, &pictures, &music, &computer, &network}) {
            if (!*known)
                continue;
            const HRESULT hr = m_desktop->CompareIDs(0, held.get(), known->get());
            // The success test comes first because the low bits of a failure code are no order and
            // could be 0 by chance.
            if (SUCCEEDED(hr) && orderOf(hr) == 0)
                isListed = true;
        }
        // A child of the desktop is already an absolute list, so it needs no joining.
        if (!isListed)
            _addListEntry(held.get(), 0);
    }
}

HRESULT CDrivesContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                             UINT) noexcept
{
    return KvComCall([&]() -> HRESULT {
        buildEntries();
        QMenu* qmenu = KvMenuOf(menu);
        UINT added = 0;
        // Separators use up ids too, which keeps id minus idCmdFirst equal to the entry's index.
        // With idCmdFirst 1, entry 6 gets id 7. Entries whose id would pass idCmdLast are not
        // inserted.
        for (std::size_t i = 0; i < m_entries.size() && idCmdFirst + i <= idCmdLast; ++i) {
            const CDrivesMenuEntry& entry = m_entries[i];
            // Must live until InsertMenuItemA returns, as dwTypeData points into its buffer.
            const QByteArray text = menuText(entry).toUtf8();
            MENUITEMINFOA info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_ID | MIIM_TYPE | MIIM_DATA;
            info.fType = entry.isSeparator ? MFT_SEPARATOR : MFT_STRING;
            info.wID = idCmdFirst + UINT(i);
            info.dwItemData = entry.isSeparator ? 1 : 0;
            info.dwTypeData = const_cast<char*>(text.constData());
            // Stopping at the first failure keeps the inserted ids without gaps, so the count
            // returned below matches them.
            if (!InsertMenuItemA(menu, indexMenu + UINT(i), TRUE, &info))
                break;
            ++added;
            // The item structure is filled without an icon, so the icon is set on the Qt action,
            // found by its command id. Without a Qt menu the items stay text only.
            if (qmenu && !entry.isSeparator && !entry.icon.isNull()) {
                const QList<QAction*> actions = qmenu->actions();
                for (QAction* action : actions)
                    if (KvMenuActionId(action) == info.wID)
                        action->setIcon(entry.icon);
            }
        }
        return HRESULT(added); // a success code: the number of ids used
    });
}

HRESULT CDrivesContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept
{
    if (!info)
        return E_INVALIDARG;
    return KvComCall([&]() -> HRESULT {
        // The verb carries an index, not a string: its low 16 bits are the entry's number from the
        // last build.
        const UINT index = UINT(reinterpret_cast<UINT_PTR>(info->lpVerb) & 0xFFFF);
        return invokeEntry(index);
    });
}

HRESULT CDrivesContextMenu::invokeEntry(UINT index)
{
    if (index >= m_entries.size())
        return S_OK;
    const CWaitCursor wait;
    if (!m_host)
        return S_OK;
    const CDrivesMenuEntry& entry = m_entries[index];
    if (!entry.list)
        return S_OK; // a separator navigates nowhere
    CComBSTR bytes;
    // Attach takes over the string without copying, and CComBSTR frees it after the host has
    // answered.
    bytes.Attach(entry.list.toBytes());
    return m_host->NavigateToPidl(bytes);
}

HRESULT CDrivesContextMenu::GetCommandString(UINT_PTR, UINT, UINT*, char*, UINT) noexcept { return E_NOTIMPL; }

// Item ids are taken as index + 1, so only menus filled with idCmdFirst 1 fit. An id of 0 or past
// the entries leaves the structure untouched but still answers S_OK; other messages get E_NOTIMPL.
HRESULT CDrivesContextMenu::HandleMenuMsg(UINT message, WPARAM, LPARAM lParam) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (message == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (measure && measure->itemID != 0 && measure->itemID <= m_entries.size()) {
                const QSize size = measureEntry(measure->itemID - 1, CXTPPaintManager::instance().GetRegularFont());
                measure->itemWidth = UINT(size.width());
                measure->itemHeight = UINT(size.height());
            }
            return S_OK;
        }
        if (message == WM_DRAWITEM) {
            auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (draw && draw->painter && draw->itemID != 0 && draw->itemID <= m_entries.size())
                paintEntry(*draw->painter, draw->rcItem, draw->itemID - 1, (draw->itemState & ODS_SELECTED) != 0);
            return S_OK;
        }
        return E_NOTIMPL;
    });
}

HRESULT CDrivesContextMenu::HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM, LRESULT* result) noexcept
{
    if (message != WM_MENUCHAR)
        return E_NOTIMPL;
    const LRESULT found = findMnemonic(char16_t(wParam & 0xFFFF), UINT((wParam >> 16) & 0xFFFF));
    // 0 can only mean no match: even entry 0 gives 0x00020000, because MNC_EXECUTE sits in the
    // high word.
    if (found == 0)
        return E_NOTIMPL;
    if (result)
        *result = found;
    return S_OK;
}

LRESULT CDrivesContextMenu::findMnemonic(char16_t character, UINT menuFlags) const
{
    if (!(menuFlags & MF_POPUP))
        return 0;
    const QChar typed = QChar(character).toLower();
    // Runs from the end, so the later of two entries with the same mnemonic wins. Typing 'd' with
    // 'D' on entry 5 gives 0x00020005.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const char mnemonic = m_entries[i].mnemonic;
        if (mnemonic && QChar(QLatin1Char(mnemonic)).toLower() == typed)
            return MAKELRESULT(WORD(i), WORD(MNC_EXECUTE));
    }
    return 0;
}

QSize CDrivesContextMenu::measureEntry(UINT index, const QFont& font) const
{
    if (index >= m_entries.size())
        return {};
    const CDrivesMenuEntry& entry = m_entries[index];
    if (entry.isSeparator)
        return {24, 10};
    const QFontMetrics metrics(font);
    const QString text = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
    // Text 80 pixels wide at indent 1 gives 80 + 20 + 24 = 124. paintEntry uses the same
    // constants, so a change to one must keep both in step.
    const int width = metrics.horizontalAdvance(text) + entry.indent * kIndentPixels + kTextLeft;
    return {width, std::max(metrics.height(), 20)};
}

void CDrivesContextMenu::paintEntry(QPainter& painter, const QRect& rect, UINT index, bool isSelected) const
{
    if (index >= m_entries.size())
        return;
    const CDrivesMenuEntry& entry = m_entries[index];
    const QPalette palette = QApplication::palette();
    painter.save();
    painter.fillRect(rect, isSelected ? palette.highlight() : palette.base());
    if (entry.isSeparator) {
        const CXTPPaintManager& paint = CXTPPaintManager::instance();
        painter.setPen(paint.GetXtremeColor(39));
        // Two lines, the second one pixel lower and to the right, make the separator look etched.
        painter.drawLine(rect.left() + 4, rect.top() + 4, rect.right() - 4, rect.top() + 4);
        painter.setPen(paint.GetXtremeColor(20));
        painter.drawLine(rect.left() + 5, rect.top() + 5, rect.right() - 3, rect.top() + 5);
        painter.restore();
        return;
    }
    const int indent = entry.indent * kIndentPixels;
    painter.setFont(CXTPPaintManager::instance().GetRegularFont());
    painter.setPen(isSelected ? palette.highlightedText().color() : palette.text().color());
    // At indent 1 the text starts 44 pixels from the left and the icon 23, so the icon, 15 wide,
    // ends before the text. Text too long for what remains is elided.
    const QRect textRect(rect.left() + indent + kTextLeft, rect.top(), rect.width() - indent - kTextLeft,
                         rect.height());
    const QString text = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    if (!entry.icon.isNull()) {
        const QRect iconRect(rect.left() + indent + kIconLeft, rect.top() + (rect.height() - 16) / 2, 15, 16);
        entry.icon.paint(&painter, iconRect);
    }
    painter.restore();
}
