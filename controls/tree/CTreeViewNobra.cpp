// CTreeViewNobra: filling, listing on demand, finding and selecting, and the
// selection reports of the folder tree.
#include "CTreeViewNobra.h"

#include "ArborelPidl.h"
#include "CTreeDragDrop.h"

#include <HandleTable.h>
#include <TextConv.h>
#include <shell/ChangeNotify.h>
#include <shell/FileInfo.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>
#include <shell/SystemImageList.h>

#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A wait cursor while a folder is listed.
class CWaitCursor {
public:
    // Shows a folder hierarchy whose branches are listed from the shell when first opened. Each
    // item stores only its own relative id; absolute lists are rebuilt by walking up to the root
    // and prefixing m_rootParent, and folders are bound from those lists when needed. Searching by
    // list walks the same ids downward and can list branches on the way. Changes of the current
    // item end in a browse report, sent at once, after a delay for keyboard moves, or not at all
    // while suppressed. Renaming goes through a callback instead of the item model.
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The cast is unchecked, so the tree may hold nothing but CArborelItem objects.
CArborelItem* asItem(QTreeWidgetItem* item) { return static_cast<CArborelItem*>(item); }

// Item texts keep a name's bytes (an invalid byte is an escape character), so
// what is edited and renamed is the real name; only the shown text puts the
// replacement character in an escape's place.
class CNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return CTreeViewNobra::shownText(QStyledItemDelegate::displayText(value, locale));
    }
};


} // namespace

CTreeViewNobra::CTreeViewNobra(CArborelTreeSettings& settings, IArborelCtrlEvents& events, QWidget* parent)
    : QTreeWidget(parent), m_settings(settings), m_events(events)
{
    setObjectName(QStringLiteral("ArborelTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(CSystemImageList::kSmallSize, CSystemImageList::kSmallSize));
    setItemDelegate(new CNameDelegate(this));
    SHGetDesktopFolder(&m_desktop);
    m_keyboardTimer.setSingleShot(true);
    connect(&m_keyboardTimer, &QTimer::timeout, this, &CTreeViewNobra::onKeyboardTimer);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
    connect(this, &QTreeWidget::itemExpanded, this, &CTreeViewNobra::onItemExpanded);
}

CTreeViewNobra::~CTreeViewNobra()
{
    // The drag and drop object resets the tree's viewport in its destructor, so it goes while the
    // tree is still whole.
    m_dragDrop.reset();
    // items go before the settings and events they might report through
    m_keyboardTimer.stop();
    // Clearing changes the current item, which would otherwise be reported to the events during
    // destruction.
    blockSignals(true);
    clear();
}

void CTreeViewNobra::applyOptions(const ArborelOptions& options)
{
    setRootIsDecorated(options.HasLinesAtRoot || options.HasButtons);
    setItemsExpandable(options.HasButtons != 0);
    setMouseTracking(options.HasTrackSelect != 0);
    m_isSingleExpand = options.HasSingleExpand != 0;
    setLabelEditing(options.AllowRenaming != 0);
    setDragDrop(options.AllowDND != 0);
}

void CTreeViewNobra::setDragDrop(bool isOn)
{
    // Switching on twice keeps the existing object, since a second one would install a second
    // event filter.
    if (isOn && !m_dragDrop)
        m_dragDrop = std::make_unique<CTreeDragDrop>(*this);
    else if (!isOn)
        m_dragDrop.reset();
}

void CTreeViewNobra::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenuHandler)
        return;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // No item and no point: the handler picks the selected item itself.
        m_contextMenuHandler(nullptr, QPoint());
        return;
    }
    if (auto* item = asItem(itemAt(event->pos()))) // only on an item
        m_contextMenuHandler(item, event->pos());
}

void CTreeViewNobra::startDrag(Qt::DropActions)
{
    if (m_dragDrop)
        m_dragDrop->startDrag(selectedItem());
}

void CTreeViewNobra::setLabelEditing(bool isAllowed)
{
    // This governs only editing begun by the user with F2 or a click; startLabelEdit() does not
    // depend on it.
    setEditTriggers(isAllowed ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                              : QAbstractItemView::NoEditTriggers);
}

bool CTreeViewNobra::startLabelEdit(CArborelItem* item)
{
    if (!item || !item->parent())
        return false;
    scrollToItem(item);
    // AllEditTriggers forces the editor open whatever triggers are set, so a command can start a
    // rename even with NoEditTriggers.
    return edit(indexFromItem(item), QAbstractItemView::AllEditTriggers, nullptr);
}

bool CTreeViewNobra::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    CArborelItem* item = asItem(itemFromIndex(index));
    if (!item || !item->parent()) // the root item has no name of its own to change
        return false;
    const bool isEditing = QTreeWidget::edit(index, trigger, event);
    // Remembered because commitData() receives only the editor widget and could not tell which
    // item it belongs to.
    if (isEditing)
        m_labelEditItem = item;
    return isEditing;
}

void CTreeViewNobra::forgetLabelEdit(const QTreeWidgetItem* removed)
{
    // Removing a folder deletes its whole subtree, so the walk goes up from the edited item to see
    // whether any ancestor is the removed one. It needs intact parent links, so call it before the
    // removal.
    for (const QTreeWidgetItem* at = m_labelEditItem; at; at = at->parent())
        if (at == removed)
            m_labelEditItem = nullptr;
}

// Replaces the base method without calling it, so the typed text is not written into the item
// here; the renamer receives it and decides.
void CTreeViewNobra::commitData(QWidget* editor)
{
    CArborelItem* item = m_labelEditItem;
    // Cleared before the renamer runs, so a second commit of the same editor, for instance on
    // losing focus, does nothing.
    m_labelEditItem = nullptr;
    // The user property is the editor's main value, which for a line edit is its text, so no
    // particular editor class is assumed.
    const QByteArray property = editor ? QByteArray(editor->metaObject()->userProperty().name()) : QByteArray();
    if (!item || property.isEmpty() || !m_renamer)
        return;
    m_renamer(item, editor->property(property.constData()).toString());
}

int CTreeViewNobra::fillRoot()
{
    m_keyboardTimer.stop();
    // The item is about to be deleted by clear(), and a late commit must not reach it.
    m_labelEditItem = nullptr;
    {
        // Keeps the emptying of the tree from being taken for a change of selection.
        const QSignalBlocker blocker(this);
        clear();
    }
    CPidl rootList;
    const CPidl& custom = m_settings.customRoot;
    if (custom && !ILIsEmpty(custom.get())) {
        // A custom root is split in two: for [A][B][C], m_rootParent holds [A][B] and the root
        // item holds [C]. itemPidl() joins them again.
        m_rootParent.reset(parentPidl(custom.get()));
        rootList.reset(ILClone(ILFindLastID(custom.get())));
    } else {
        m_rootParent.reset();
        LPITEMIDLIST desktopList = nullptr;
        SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &desktopList);
        // The shell allocated this list, and the CPidl takes over freeing it.
        rootList.reset(desktopList);
    }
    if (!rootList)
        return 0;
    auto* root = new CArborelItem(std::move(rootList));
    QString text = QStringLiteral("Root");
    int icon = 7;
    // This works before the item is in the tree, because it needs only the item's parents and
    // m_rootParent.
    CPidl absolute = itemPidl(root);
    SHFILEINFOA info{};
    UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_LINKOVERLAY;
    if (m_settings.rootCaption.empty())
        flags |= SHGFI_DISPLAYNAME;
    // With SHGFI_PIDL the first argument is an id list and not a path, hence the cast. If the call
    // fails, the text and icon set above stay.
    if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute.get()), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                       flags)) {
        icon = info.iIcon;
        if (m_settings.rootCaption.empty())
            text = toQString(info.szDisplayName);
    }
    if (!m_settings.rootCaption.empty())
        text = QString::fromStdU16String(m_settings.rootCaption);
    root->setText(0, text);
    root->setIcon(0, CSystemImageList::instance().icon(icon));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    addTopLevelItem(root);
    watch(root);
    // Listing first sets m_isExpandedOnce, so the expansion signal raised by the next line does
    // not list the root a second time.
    expandItem(root);
    root->setExpanded(true);
    return 0;
}

QString CTreeViewNobra::shownText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t at = text.at(i).unicode();
        // The low half of a surrogate pair can fall in the same range. U+1F480 is D83D DC80, and
        // its DC80 is kept because a high surrogate precedes it; a lone DC80 is replaced.
        const bool isPaired = i > 0 && text.at(i - 1).isHighSurrogate();
        if (at >= 0xDC80 && at <= 0xDCFF && !isPaired) // an escaped byte
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

CArborelItem* CTreeViewNobra::rootItem() const { return topLevelItemCount() ? asItem(topLevelItem(0)) : nullptr; }

SHCONTF CTreeViewNobra::enumFlags() const
{
    SHCONTF flags = SHCONTF_FOLDERS;
    if (m_settings.hiddenObjects == eShowHiddenObjects) {
        flags |= SHCONTF_INCLUDEHIDDEN;
    } else if (m_settings.hiddenObjects == eUseSystemProperties) {
        SHELLFLAGSTATE state{};
        // Asked anew for each listing, so a changed system setting takes effect at the next one.
        SHGetSettings(&state, SSF_SHOWALLOBJECTS);
        if (state.fShowAllObjects)
            flags |= SHCONTF_INCLUDEHIDDEN;
    }
    return flags;
}

// Lists the folder into the item but leaves the branch closed; callers open it. Existing children
// are not removed, so calling it on a listed item would add them again.
HRESULT CTreeViewNobra::expandItem(CArborelItem* item)
{
    if (!item)
        return E_INVALIDARG;
    // Set before anything can fail, so a folder that cannot be listed is not tried again each time
    // it is opened.
    item->m_isExpandedOnce = true;
    CComPtr<IShellFolder> folder;
    const HRESULT bound = folderOf(item, &folder);
    if (FAILED(bound) || !folder) {
        // With no children this takes the expand button away from the unreadable folder.
        updateHasChildren(item);
        return FAILED(bound) ? bound : E_FAIL;
    }
    const CWaitCursor wait;
    CComPtr<IEnumIDList> items;
    // The shell may show prompts while enumerating only if it is given an owner window; a null
    // owner keeps it silent.
    const HWND owner = m_settings.forceExpansion ? HWND(CHandleTable::instance().windowHandle(this)) : HWND(0);
    if (FAILED(folder->EnumObjects(owner, enumFlags(), &items)) || !items) {
        updateHasChildren(item);
        return E_FAIL;
    }
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
        // Frees the enumerated id on each path, including continue. insertChild() makes its own
        // copy.
        const CPidl owned(child);
        if (!m_settings.showNonFSObjects) {
            PCUITEMID_CHILD one = owned.get();
            SFGAOF attributes = SFGAO_FILESYSTEM;
            // A failed query counts as not belonging to the file system.
            if (FAILED(folder->GetAttributesOf(1, &one, &attributes)) || !(attributes & SFGAO_FILESYSTEM))
                continue;
        }
        insertChild(item, owned.get());
    }
    // Sorting once after the loop saves reordering on each insertion.
    sortChildren(item, folder);
    updateHasChildren(item);
    return S_OK;
}

// Collects the item and its ancestors, then joins their ids from the root down. With m_rootParent
// [A], root [B] and item [C] the result is [A][B][C], a new list owned by the caller.
CPidl CTreeViewNobra::itemPidl(const CArborelItem* item) const
{
    std::vector<const CArborelItem*> chain;
    for (const CArborelItem* at = item; at; at = asItem(at->parent()))
        chain.push_back(at);
    CPidl list(m_rootParent ? ILClone(m_rootParent.get()) : nullptr);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The desktop's own list is empty and adds nothing to the path.
        if (ILIsEmpty((*it)->m_pidl.get()))
            continue;
        list.reset(ILCombine(list.get(), (*it)->m_pidl.get()));
    }
    // Reached when the chain held nothing but an empty root: the desktop's list is fetched, so
    // that null is not mistaken for the desktop.
    if (!list && item) {
        LPITEMIDLIST empty = nullptr;
        SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &empty);
        list.reset(empty);
    }
    return list;
}

HRESULT CTreeViewNobra::parentFolderOf(const CArborelItem* item, IShellFolder** folder) const
{
    if (!item)
        return E_INVALIDARG;
    const CArborelItem* parent = asItem(item->parent());
    if (parent)
        return folderOf(parent, folder);
    if (m_rootParent)
        return bindFromDesktop(m_rootParent.get(), folder);
    // Only the root item gets here, when it has no stored parent list; its parent is found by
    // dropping the last id of its full list.
    return bindFromFolder(m_desktop, CPidl(parentPidl(itemPidl(item).get())).get(), folder);
}

HRESULT CTreeViewNobra::folderOf(const CArborelItem* item, IShellFolder** folder) const
{
    const CPidl list = itemPidl(item);
    if (!list)
        return E_FAIL;
    return bindFromDesktop(list.get(), folder);
}

// Walks the list down from the root and gives the deepest item reached with the ids left over.
// With expand set it lists and opens folders on the way; without it the tree is left as it is.
CTreeViewNobra::CFound CTreeViewNobra::findItem(PCIDLIST_ABSOLUTE list, bool expand)
{
    CArborelItem* root = rootItem();
    if (!root || !list)
        return {};
    // Moves along inside the caller's list and owns nothing.
    PCUIDLIST_RELATIVE rest = list;
    if (m_rootParent) {
        const UINT count = KvILCount(m_rootParent.get());
        if (KvILCount(list) < count)
            return {};
        // Skips the part above the root. With m_rootParent [A][B] and the list [A][B][C][D], rest
        // ends at [C][D].
        for (UINT i = 0; i < count; ++i)
            rest = ILGetNext(rest);
        CPidl head(ILClone(list));
        const std::size_t headSize = reinterpret_cast<const BYTE*>(rest) - reinterpret_cast<const BYTE*>(list);
        // A zero two-byte size ends an id list, so writing one after the skipped ids cuts the copy
        // to [A][B], which can then be compared with m_rootParent.
        std::memset(reinterpret_cast<BYTE*>(head.get()) + headSize, 0, 2);
        if (!ILIsEqual(head.get(), m_rootParent.get()))
            return {};
    }
    CArborelItem* current = root;
    // A root with an empty id, the desktop, uses up no id of the list. Another root must match the
    // first remaining id, or the list lies outside this tree.
    if (!ILIsEmpty(root->m_pidl.get())) {
        if (ILIsEmpty(rest))
            return {};
        CPidl first(ILCloneFirst(rest));
        if (!ILIsEqual(first.get(), root->m_pidl.get()))
            return {};
        rest = ILGetNext(rest);
    }
    while (!ILIsEmpty(rest)) {
        if (!current->m_isExpandedOnce) {
            // An unlisted folder cannot tell whether it has the child, so a search that may not
            // expand stops with what it has.
            if (!expand)
                break;
            expandItem(current);
            current->setExpanded(true);
        }
        CPidl first(ILCloneFirst(rest));
        // the folder is bound only when the bytes alone do not find the child
        CComPtr<IShellFolder> folder;
        CArborelItem* child = findChild(current, first.get(), nullptr);
        if (!child) {
            // The second call compares through the folder, since two ids with different bytes can
            // still name the same object.
            folderOf(current, &folder);
            child = findChild(current, first.get(), folder);
        }
        if (!child) {
            if (!expand || !folder)
                break;
            PCUITEMID_CHILD one = first.get();
            // SFGAO_VALIDATE makes the folder check that the object exists, so an id of a deleted
            // folder is not inserted.
            SFGAOF attributes = SFGAO_VALIDATE;
            if (FAILED(folder->GetAttributesOf(1, &one, &attributes)))
                break;
            // a valid folder the listing left out (a hidden one browsed to)
            child = insertChild(current, first.get());
            sortChildren(current, folder);
            updateHasChildren(current);
            current->setExpanded(true);
            if (!child)
                break;
        }
        current = child;
        rest = ILGetNext(rest);
    }
    return {current, rest};
}

CArborelItem* CTreeViewNobra::findChild(CArborelItem* parent, PCUITEMID_CHILD child, IShellFolder* folder) const
{
    if (!parent || !child)
        return nullptr;
    // the same bytes are the same item: found without asking the folder, which
    // may look at the disk for each comparison (every change notification looks here)
    for (int i = 0; i < parent->childCount(); ++i)
        if (ILIsEqual(asItem(parent->child(i))->m_pidl.get(), child))
            return asItem(parent->child(i));
    if (!folder)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        CArborelItem* at = asItem(parent->child(i));
        const HRESULT hr = folder->CompareIDs(0, at->m_pidl.get(), child);
        // CompareIDs returns its order in the low 16 bits as a signed number, and 0 there means
        // equal. A failed comparison is no match.
        if (SUCCEEDED(hr) && SHORT(hr & 0xFFFF) == 0)
            return at;
    }
    return nullptr;
}

// Stores a copy of the id, so the caller keeps its own. The new item goes last, and callers sort
// afterwards.
CArborelItem* CTreeViewNobra::insertChild(CArborelItem* parent, PCUITEMID_CHILD child)
{
    if (!parent || !child)
        return nullptr;
    CPidl copy(ILClone(child));
    if (!copy)
        return nullptr;
    auto* item = new CArborelItem(std::move(copy));
    // New items become editable here; the root is made elsewhere and does not get the flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Must come before the next two calls, which find the item's folder and full list through its
    // parent.
    parent->addChild(item);
    refreshItemLook(item);
    watch(item); // a folder made inside it corrects its expand button
    return item;
}

void CTreeViewNobra::watch(const CArborelItem* item)
{
    // Without a registration this does nothing, so items made before there is one stay unwatched
    // until watchExpanded() passes over them.
    if (m_changeRegistration && item)
        KvShellChangeWatchFolder(m_changeRegistration, itemPidl(item).get());
}

void CTreeViewNobra::watchExpanded(CArborelItem* item)
{
    if (!item)
        return;
    watch(item);
    // Goes through each loaded child whether its branch is open or closed.
    for (int i = 0; i < item->childCount(); ++i)
        watchExpanded(asItem(item->child(i)));
}

void CTreeViewNobra::refreshItemLook(CArborelItem* item)
{
    CComPtr<IShellFolder> folder;
    if (FAILED(parentFolderOf(item, &folder)) || !folder) {
        item->setText(0, QStringLiteral("Unknown Folder"));
        item->setIcon(0, CSystemImageList::instance().icon(9));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return;
    }
    PCUITEMID_CHILD one = item->m_pidl.get();
    const auto name = displayNameOf(folder, one, SHGDN_INFOLDER);
    item->setText(0, name ? toQString(*name) : QStringLiteral("Folder"));
    // On input these bits are the questions, on output the answers.
    SFGAOF attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_REMOVABLE;
    const bool isAsked = SUCCEEDED(folder->GetAttributesOf(1, &one, &attributes));
    // A removable item that can hold file system folders gets an expand button even if no
    // subfolders are reported for it.
    const bool hasChildren =
        isAsked && ((attributes & SFGAO_HASSUBFOLDER) ||
                    ((attributes & SFGAO_REMOVABLE) && (attributes & SFGAO_FILESYSANCESTOR)));
    // The shell's answer is only a forecast. Once the folder has been listed, updateHasChildren()
    // sets the button from the real children.
    if (!item->m_isExpandedOnce)
        item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    int openIndex = -1;
    const int index = SHMapPIDLToSystemImageListIndex(folder, one, &openIndex);
    // A negative index is a failure, and the item then keeps the icon it had.
    if (index >= 0)
        item->setIcon(0, CSystemImageList::instance().icon(index));
    if (isAsked) {
        QFont font = item->font(0);
        font.setBold((attributes & SFGAO_NEWCONTENT) != 0);
        item->setFont(0, font);
    }
}

void CTreeViewNobra::updateHasChildren(CArborelItem* item)
{
    if (item)
        item->setChildIndicatorPolicy(item->childCount() ? QTreeWidgetItem::ShowIndicator
                                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CTreeViewNobra::sortChildren(CArborelItem* item, IShellFolder* folder)
{
    if (!item || !folder || item->childCount() < 2)
        return;
    const bool wasExpanded = item->isExpanded();
    QTreeWidgetItem* current = currentItem();
    // Taking the children out and putting them back changes the current item and the expansion,
    // which would otherwise cause browse reports and new listings.
    const QSignalBlocker blocker(this);
    // taking children forgets the expansion of their subtrees: keep it
    std::vector<QTreeWidgetItem*> expanded;
    // A work list instead of recursion: each item taken from it adds its children, so the whole
    // subtree is covered at any depth.
    std::vector<QTreeWidgetItem*> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem* at = pending.back();
        pending.pop_back();
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem* child = at->child(i);
            if (child->isExpanded())
                expanded.push_back(child);
            pending.push_back(child);
        }
    }
    QList<QTreeWidgetItem*> children = item->takeChildren();
    // Items that compare equal, or whose comparison fails, keep their earlier order. A low word of
    // 0xFFFF reads as -1 and puts the first item before the second.
    std::stable_sort(children.begin(), children.end(), [folder](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const HRESULT hr = folder->CompareIDs(0, asItem(a)->m_pidl.get(), asItem(b)->m_pidl.get());
        return SUCCEEDED(hr) && SHORT(hr & 0xFFFF) < 0;
    });
    item->addChildren(children);
    item->setExpanded(wasExpanded);
    for (QTreeWidgetItem* at : expanded)
        at->setExpanded(true);
    // Done while signals are still blocked, so restoring the selection is not reported.
    if (current && currentItem() != current)
        setCurrentItem(current);
}

HRESULT CTreeViewNobra::selectPidl(PCIDLIST_ABSOLUTE list)
{
    if (!list)
        return E_FAIL;
    // Selecting the folder that is already selected succeeds without another browse report.
    if (CArborelItem* selected = selectedItem())
        if (ILIsEqual(itemPidl(selected).get(), list))
            return S_OK;
    const CFound found = findItem(list, true);
    // A partial match is a failure and leaves the selection alone, though folders listed on the
    // way stay open.
    if (!found.isExact())
        return E_FAIL;
    // The change signal is suppressed and the report made directly, so the host hears of it once
    // and without the keyboard delay.
    selectAsCaret(found.item, false);
    reportBrowse(found.item);
    return S_OK;
}

bool CTreeViewNobra::selectPath(const std::string& path)
{
    if (path.empty())
        return false;
    std::string text = path; // any length: never cut, never a different folder than asked
    // Tries the path and then its parents until one parses. If c is missing, "/a/b/c" is followed
    // by "/a/b", then "/a", then "/".
    for (;;) {
        const std::u16string wide = utf8ToUtf16(text);
        LPITEMIDLIST parsed = nullptr;
        ULONG eaten = 0;
        if (m_desktop && SUCCEEDED(m_desktop->ParseDisplayName(0, nullptr, wide.c_str(), &eaten, &parsed, nullptr)) &&
            parsed) {
            const CPidl list(parsed);
            // The first path that parses decides the result, even if its folder cannot be selected
            // in this tree.
            return selectPidl(list.get()) == S_OK;
        }
        if (text == "/")
            return false;
        const std::size_t cut = text.find_last_of('/');
        if (cut == std::string::npos)
            return false;
        // A slash at position 0 is kept, so "/a" becomes "/" and not an empty text.
        text.resize(cut == 0 ? 1 : cut);
    }
}

CArborelItem* CTreeViewNobra::selectedItem() const { return asItem(currentItem()); }

void CTreeViewNobra::selectAsCaret(CArborelItem* item, bool report)
{
    if (!item)
        return;
    m_isReportSuppressed = !report;
    setCurrentItem(item);
    // Needed when the item was already current: no signal comes then to clear the flag, and the
    // next real change would go unreported.
    m_isReportSuppressed = false;
    scrollToItem(item);
}

void CTreeViewNobra::reportBrowse(const CArborelItem* item)
{
    if (item)
        m_events.onBrowse(itemPidl(item));
}

void CTreeViewNobra::onCurrentChanged(QTreeWidgetItem* current)
{
    // A newer change cancels a report still waiting for the previous item.
    m_keyboardTimer.stop();
    if (m_isReportSuppressed) {
        m_isReportSuppressed = false;
        return;
    }
    if (!current)
        return;
    if (m_isKeyboardChange) {
        // Holding an arrow key restarts the timer at each step, so only the item rested on is
        // reported. A double-click interval of 400 ms gives a wait of 600 ms. With vistaSelection
        // nothing is reported until Space or Enter.
        if (!m_settings.vistaSelection)
            m_keyboardTimer.start(QApplication::doubleClickInterval() * 3 / 2);
        return;
    }
    reportBrowse(asItem(current));
}

// Reports whichever item is current when the timer runs out.
void CTreeViewNobra::onKeyboardTimer() { reportBrowse(selectedItem()); }

void CTreeViewNobra::onItemExpanded(QTreeWidgetItem* item)
{
    CArborelItem* at = asItem(item);
    // The first opening lists the folder. Later ones go to the refresher if refreshing on
    // expansion is on.
    if (!at->m_isExpandedOnce)
        expandItem(at);
    else if (m_isRefreshOnExpand && m_refresher)
        m_refresher(at);
    // Closes the siblings, which at the top level are the other root items. Collapsing does not
    // raise the expanded signal, so this does not call itself.
    if (m_isSingleExpand) {
        QTreeWidgetItem* parent = item->parent();
        const int count = parent ? parent->childCount() : topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
            if (sibling != item)
                sibling->setExpanded(false);
        }
    }
}

void CTreeViewNobra::keyPressEvent(QKeyEvent* event)
{
    if (m_settings.vistaSelection &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // These keys confirm the selection here and do not reach the base class.
        reportBrowse(selectedItem());
        return;
    }
    // The base class changes the current item within this call, so the flag is set exactly while
    // onCurrentChanged() can run because of a key.
    m_isKeyboardChange = true;
    QTreeWidget::keyPressEvent(event);
    m_isKeyboardChange = false;
}

void CTreeViewNobra::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    m_events.onActivate();
}
