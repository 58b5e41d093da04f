// CTreeChangeTracker: change notifications and refresh of the folder tree.
#include "CTreeChangeTracker.h"

#include "ArborelPidl.h"

#include <KeyState.h>
#include <shell/ShellFolder.h>

#include <QGuiApplication>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Every event but single items, plain creations and deletions and free space,
// and but finished writes and attribute changes of items: the tree does nothing
// for those, and taking them would wake it for every file any process writes
// in a shown folder.
constexpr LONG kTrackedEvents = 0x7FFBFFF8 & ~(SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES);
// How long a burst of changes is collected before it is applied.
constexpr int kBurstMs = 200;

bool isSameItem(IShellFolder* folder, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b)
{
    if (!folder)
        return ILIsEqual(a, b);
    const HRESULT hr = folder->CompareIDs(0, a, b);
    return SUCCEEDED(hr) && SHORT(hr & 0xFFFF) == 0;
}

bool isAtOrBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* at = item; at; at = at->parent())
        if (at == ancestor)
            return true;
    return false;
}

} // namespace

CTreeChangeTracker::CTreeChangeTracker(CTreeViewNobra& tree) : m_tree(tree)
{
    m_burstTimer.setSingleShot(true);
    m_burstTimer.setInterval(kBurstMs);
    QObject::connect(&m_burstTimer, &QTimer::timeout, &m_burstTimer, [this] { applyPending(); });
    const SHChangeNotifyEntry whole{nullptr, TRUE};
    m_registration = SHChangeNotifyRegister(this, SHCNRF_InterruptLevel | SHCNRF_ShellLevel |
                                                      SHCNRF_RecursiveInterrupt,
                                            kTrackedEvents, 1, &whole);
    m_tree.setChangeRegistration(m_registration);
}

CTreeChangeTracker::~CTreeChangeTracker()
{
    m_tree.setChangeRegistration(0);
    if (m_registration)
        SHChangeNotifyDeregister(m_registration);
}

void CTreeChangeTracker::onShellChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second)
{
    if (!first)
        return;
    ++m_changeCount;
    // also what a refresh's Escape poll delivers waits: the items it would touch are in use
    m_pending.push_back({event, CPidl(ILClone(first)), CPidl(second ? ILClone(second) : nullptr)});
    if (m_refreshDepth == 0 && !m_burstTimer.isActive())
        m_burstTimer.start();
}

std::vector<CTreeChangeTracker::CPendingChange> CTreeChangeTracker::merged(std::vector<CPendingChange> burst)
{
    // a change's identity: its event and the bytes of its lists
    auto bytesOf = [](PCIDLIST_ABSOLUTE list) {
        return list ? std::string(reinterpret_cast<const char*>(list), ILGetSize(list)) : std::string();
    };
    auto keyOf = [&bytesOf](const CPendingChange& change) {
        const std::string first = bytesOf(change.first.get());
        return std::to_string(change.event) + ':' + std::to_string(first.size()) + ':' + first +
               bytesOf(change.second.get());
    };
    // a change met again later in the burst counts there: the last one tells how things stand
    std::vector<bool> isLast(burst.size(), false);
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> refreshed; // the folders refreshed in the burst
    for (std::size_t i = burst.size(); i-- > 0;) {
        isLast[i] = seen.insert(keyOf(burst[i])).second;
        if (burst[i].event == SHCNE_UPDATEDIR)
            refreshed.insert(bytesOf(burst[i].first.get()));
    }
    // a refresh lists its folder's subtree as it stands then: it goes after the
    // other changes, once for a folder and its descendants together
    auto isRefreshedWithAncestor = [&](PCIDLIST_ABSOLUTE list) {
        CPidl above(ILClone(list));
        while (above && ILRemoveLastID(above.get()))
            if (refreshed.count(bytesOf(above.get())))
                return true;
        return false;
    };
    std::vector<CPendingChange> changes;
    std::vector<CPendingChange> refreshes;
    for (std::size_t i = 0; i < burst.size(); ++i) {
        if (!isLast[i])
            continue;
        if (burst[i].event != SHCNE_UPDATEDIR)
            changes.push_back(std::move(burst[i]));
        else if (!isRefreshedWithAncestor(burst[i].first.get()))
            refreshes.push_back(std::move(burst[i]));
    }
    for (CPendingChange& refresh : refreshes)
        changes.push_back(std::move(refresh));
    return changes;
}

void CTreeChangeTracker::applyPending()
{
    if (m_refreshDepth > 0)
        return;
    m_burstTimer.stop();
    std::vector<CPendingChange> burst;
    burst.swap(m_pending);
    ++m_burstDepth;
    for (const CPendingChange& change : merged(std::move(burst)))
        applyChange(change.event, change.first.get(), change.second.get());
    if (--m_burstDepth == 0)
        m_lookRefreshed.clear();
}

void CTreeChangeTracker::refreshLookOnce(CArborelItem* item)
{
    // every change of a burst happened before it is applied: the item's first
    // new look in the burst already shows them all
    if (m_burstDepth > 0 && !m_lookRefreshed.insert(item).second)
        return;
    ++m_lookRefreshCount;
    m_tree.refreshItemLook(item);
}

void CTreeChangeTracker::applyChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second)
{
    switch (event) {
    case SHCNE_MKDIR:
    case SHCNE_DRIVEADD:
        addFolderItem(first);
        break;
    case SHCNE_RMDIR:
    case SHCNE_DRIVEREMOVED:
        removeFolderItem(first);
        break;
    case SHCNE_UPDATEDIR: {
        const auto found = m_tree.findItem(first, false);
        if (found.isExact())
            refreshItem(found.item);
        break;
    }
    case SHCNE_RENAMEFOLDER:
        if (second)
            renameFolderItem(first, second);
        break;
    default:
        break;
    }
}

void CTreeChangeTracker::onWatchesExhausted()
{
    // folders are no longer followed: list them again whenever they are expanded
    m_tree.setRefreshOnExpand(true);
}

void CTreeChangeTracker::addFolderItem(PCIDLIST_ABSOLUTE list)
{
    const auto found = m_tree.findItem(list, false);
    if (!found.item || found.isExact())
        return;
    refreshLookOnce(found.item);
    if (KvILCount(found.rest) != 1 || !found.item->m_isExpandedOnce)
        return; // shows up when its parent is expanded or refreshed
    CComPtr<IShellFolder> folder;
    if (FAILED(m_tree.folderOf(found.item, &folder)) || !folder)
        return;
    PITEMID_CHILD real = nullptr;
    if (FAILED(SHGetRealIDL(folder, found.rest, &real)) || !real)
        return;
    const CPidl owned(real);
    m_tree.insertChild(found.item, owned.get());
    m_tree.updateHasChildren(found.item);
}

void CTreeChangeTracker::removeFolderItem(PCIDLIST_ABSOLUTE list)
{
    const auto found = m_tree.findItem(list, false);
    if (found.isExact()) {
        CArborelItem* item = found.item;
        auto* parent = static_cast<CArborelItem*>(item->parent());
        CArborelItem* moved = nullptr;
        if (isAtOrBelow(m_tree.currentItem(), item)) {
            for (auto* at = parent; at; at = static_cast<CArborelItem*>(at->parent())) {
                if (pidlExists(m_tree.itemPidl(at).get())) {
                    moved = at;
                    break;
                }
            }
            if (moved)
                m_tree.selectAsCaret(moved, true); // reported as a browse
        }
        m_tree.forgetLabelEdit(item);
        delete item; // with its subtree; the records go with the items
        m_tree.updateHasChildren(moved ? moved : parent);
        return;
    }
    if (found.item && KvILCount(found.rest) == 1)
        refreshLookOnce(found.item);
}

void CTreeChangeTracker::renameFolderItem(PCIDLIST_ABSOLUTE oldList, PCIDLIST_ABSOLUTE newList)
{
    const CPidl oldParent(parentPidl(oldList));
    const CPidl newParent(parentPidl(newList));
    if (!ILIsEqual(oldParent.get(), newParent.get())) {
        removeFolderItem(oldList);
        addFolderItem(newList);
        return;
    }
    const auto found = m_tree.findItem(oldList, false);
    if (!found.isExact())
        return;
    if (m_tree.findItem(newList, false).isExact()) {
        removeFolderItem(oldList);
        return;
    }
    CComPtr<IShellFolder> folder;
    if (FAILED(bindFromDesktop(newParent.get(), &folder)) || !folder)
        return;
    PITEMID_CHILD real = nullptr;
    if (FAILED(SHGetRealIDL(folder, ILFindLastID(newList), &real)) || !real)
        return;
    CArborelItem* item = found.item;
    item->m_pidl.reset(real); // keeps its place, its expansion and its subtree
    m_tree.refreshItemLook(item);
    m_tree.watchExpanded(item);
    if (isAtOrBelow(m_tree.currentItem(), item))
        m_tree.reportBrowse(m_tree.selectedItem());
}

void CTreeChangeTracker::refreshItem(CArborelItem* item)
{
    if (!item)
        return;
    struct CWait {
        int& depth;
        explicit CWait(int& refreshDepth) : depth(refreshDepth)
        {
            ++depth;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~CWait()
        {
            QGuiApplication::restoreOverrideCursor();
            --depth;
        }
    };
    ++m_refreshCount;
    {
        const CWait wait(m_refreshDepth);
        refreshFrom(item);
    }
    // what came meanwhile is applied now, the tree as the refresh left it
    applyPending();
}

void CTreeChangeTracker::refreshFrom(CArborelItem* item)
{
    for (CArborelItem* at = item; at;) {
        auto* parent = static_cast<CArborelItem*>(at->parent());
        CComPtr<IShellFolder> folder;
        if (!parent) {
            if (SUCCEEDED(m_tree.folderOf(at, &folder)) && folder)
                syncChildren(at, folder);
            return;
        }
        CComPtr<IShellFolder> parentFolder;
        if (SUCCEEDED(m_tree.folderOf(parent, &parentFolder)) && parentFolder) {
            PCUITEMID_CHILD one = at->m_pidl.get();
            SFGAOF attributes = SFGAO_VALIDATE;
            if (SUCCEEDED(parentFolder->GetAttributesOf(1, &one, &attributes)) &&
                SUCCEEDED(bindFromFolder(parentFolder, one, &folder)) && folder) {
                syncChildren(at, folder);
                return;
            }
        }
        at = parent; // gone or unreadable: its parent is refreshed instead
    }
}

bool CTreeChangeTracker::syncChildren(CArborelItem* item, IShellFolder* folder)
{
    if (!item->m_isExpandedOnce) {
        m_tree.refreshItemLook(item);
        return true;
    }
    std::vector<CPidl> present;
    CComPtr<IEnumIDList> items;
    if (SUCCEEDED(folder->EnumObjects(0, m_tree.enumFlags(), &items)) && items) {
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1)
            present.emplace_back(child);
    }
    std::vector<CPidl> matched;
    for (int i = 0; i < item->childCount();) {
        // Escape ends a long refresh: this level stays as it stands
        if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
            return false;
        auto* child = static_cast<CArborelItem*>(item->child(i));
        auto it = std::find_if(present.begin(), present.end(),
                               [&](const CPidl& p) { return isSameItem(folder, p.get(), child->m_pidl.get()); });
        bool keep = true;
        if (it != present.end()) {
            matched.push_back(std::move(*it));
            present.erase(it);
        } else if (std::any_of(matched.begin(), matched.end(),
                               [&](const CPidl& p) { return isSameItem(folder, p.get(), child->m_pidl.get()); })) {
            keep = false; // a duplicate
        } else {
            // a valid child the listing left out (a hidden folder browsed to) stays
            PCUITEMID_CHILD one = child->m_pidl.get();
            SFGAOF attributes = SFGAO_VALIDATE;
            keep = folder->GetAttributesOf(1, &one, &attributes) == S_OK;
        }
        if (!keep) {
            if (isAtOrBelow(m_tree.currentItem(), child))
                m_tree.selectAsCaret(item, true);
            m_tree.forgetLabelEdit(child);
            delete child;
            continue;
        }
        CComPtr<IShellFolder> childFolder;
        if (SUCCEEDED(bindFromFolder(folder, child->m_pidl.get(), &childFolder)) && childFolder)
            syncChildren(child, childFolder);
        ++i;
    }
    for (const CPidl& list : present)
        m_tree.insertChild(item, list.get());
    if (!present.empty())
        m_tree.sortChildren(item, folder);
    m_tree.updateHasChildren(item);
    return true;
}
