// CTreeCommands: commands and label editing of the folder tree.
#include "CTreeCommands.h"

#include "ArborelPidl.h"
#include "CTreeChangeTracker.h"
#include "CTreeViewNobra.h"

#include <HandleTable.h>
#include <MessageBoxService.h>
#include <shell/ChangeNotify.h>
#include <shell/FileOperation.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>

#include <sys/stat.h>

#include <cerrno>

// The tree is the QObject parent and deletes this object with itself. The renamer installed here
// captures this object, and is how a finished label edit gets to renameItem.
CTreeCommands::CTreeCommands(CTreeViewNobra& tree, CTreeChangeTracker& tracker, const ArborelOptions& options)
    : QObject(&tree), m_tree(tree), m_tracker(tracker), m_options(options)
{
    m_tree.setRenamer([this](CArborelItem* item, const QString& name) {
        if (name.isEmpty() || name == item->text(0))
            return; // nothing asked
        renameItem(item, name);
    });
}

// Returns true when the command was carried out, false when it was refused, failed or has no
// handler. Most commands work on the selected item.
bool CTreeCommands::run(LONG command)
{
    CArborelItem* selected = m_tree.selectedItem();
    switch (command) {
    case cmdRefresh:
        if (!selected)
            return false;
        m_tracker.refreshItem(selected);
        return true;
    case cmdRename:
        // A top-level item has no parent folder in the tree that could rename it, so it is refused
        // like a missing selection.
        if (!selected || !m_options.AllowRenaming || !selected->parent())
            return false;
        return m_tree.startLabelEdit(selected);
    case cmdDelete:
        return deleteItem(selected);
    case cmdDeleteWithUndo:
        // The shell's own verb does this one, whereas cmdDelete goes through deleteItem, which
        // deletes permanently.
        return runVerb("delete");
    case cmdNewFolder:
        return newFolder(selected) != nullptr;
    case cmdCopy:
        return runVerb("copy");
    case cmdCut:
        return runVerb("cut");
    case cmdPaste:
        return runVerb("paste");
    case cmdProperties:
        return runVerb("properties");
    default: // browse-up and activate have no handler in the tree
        return false;
    }
}

bool CTreeCommands::runVerb(const char* verb)
{
    CArborelItem* selected = m_tree.selectedItem();
    if (!selected)
        return false;
    const HWND owner = CHandleTable::instance().windowHandle(&m_tree);
    return SUCCEEDED(invokeVerb(m_tree.itemPidl(selected).get(), m_tree.desktop(), owner, verb));
}

// Lets the parent folder rename the object, then gives the same item the new list, so it keeps its
// place and subtree. A rename notice arriving later finds no item under the old list, and the
// tracker leaves the tree alone.
bool CTreeCommands::renameItem(CArborelItem* item, const QString& name)
{
    if (!item || !item->parent())
        return false;
    CComPtr<IShellFolder> folder;
    if (FAILED(m_tree.parentFolderOf(item, &folder)) || !folder)
        return false;
    if (name.contains(QChar(u'\0'))) {
        // the shell reads the name up to its first NUL: it would rename to a different name than asked
        KvMessageBox("A folder name cannot contain a NUL character.", "Rename", MB_OK | MB_ICONERROR);
        m_tree.refreshItemLook(item);
        return false;
    }
    const std::u16string wide = name.toStdU16String();
    PITEMID_CHILD renamed = nullptr;
    const HWND owner = CHandleTable::instance().windowHandle(&m_tree);
    // the folder takes one name component only and says why it refuses one
    const HRESULT hr = folder->SetNameOf(owner, item->m_pidl.get(), wide.c_str(), SHGDN_INFOLDER, &renamed);
    // Owns the returned list on every path out. Success without a list counts as failure, since
    // the item would have no new identity to take.
    const CPidl owned(renamed);
    if (FAILED(hr) || !owned) {
        m_tree.refreshItemLook(item); // the old name back
        return false;
    }
    // Replaced before the steps below, so that the look, the watch and the browse report do not
    // work from the old name.
    item->m_pidl.reset(ILClone(owned.get()));
    m_tree.refreshItemLook(item);
    m_tree.watchExpanded(item);
    if (m_tree.selectedItem() == item)
        m_tree.reportBrowse(item);
    return true;
}

CArborelItem* CTreeCommands::newFolder(CArborelItem* parent)
{
    // A null parent also comes back as an empty path, so parent can be used freely after the
    // check.
    const std::string path = makeNewFolder(parent);
    if (path.empty()) {
        KvMessageBox("Unable to create new directory", "Brannoch", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The tracker only collects this notice and applies it with its burst. The code below
    // therefore finds the item itself; when the burst comes, addFolderItem sees an exact match and
    // adds no second one.
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, path.c_str(), nullptr);
    if (!parent->m_isExpandedOnce)
        m_tree.expandItem(parent);
    parent->setExpanded(true);
    LPITEMIDLIST raw = nullptr;
    if (FAILED(KvPidlFromPath(path, &raw, true)))
        return nullptr;
    const CPidl list(raw);
    auto found = m_tree.findItem(list.get(), true);
    // The folder exists on disk by now; nullptr only says that there is no item to select and
    // edit.
    if (!found.isExact())
        return nullptr;
    m_tree.selectAsCaret(found.item, true);
    if (m_options.AllowRenaming)
        m_tree.startLabelEdit(found.item);
    return found.item;
}

std::string CTreeCommands::makeNewFolder(CArborelItem* parent)
{
    if (!parent)
        return {};
    const auto base = KvPathFromPidl(m_tree.itemPidl(parent).get());
    if (!base)
        return {};
    // Keeps the root from getting a double slash: "/" stays as it is, "/home" becomes "/home/".
    const std::string folder = base->back() == '/' ? *base : *base + "/";
    // Tries "New Folder", then "New Folder (2)" and so on up to "New Folder (9999)".
    for (int n = 1; n < 10000; ++n) {
        std::string path = folder + (n == 1 ? std::string("New Folder") : "New Folder (" + std::to_string(n) + ")");
        // Creating is itself the test for a free name, so another process cannot take the name
        // between a check and the creation.
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        // Only a taken name is worth another try; a missing permission, for one, would fail for
        // every number.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool CTreeCommands::deleteItem(CArborelItem* item)
{
    if (!item || !item->parent())
        return false;
    CComPtr<IShellFolder> folder;
    if (FAILED(m_tree.parentFolderOf(item, &folder)) || !folder)
        return false;
    PCUITEMID_CHILD one = item->m_pidl.get();
    SFGAOF attributes = SFGAO_CANDELETE;
    // nothing to ask about what cannot be deleted (a volume, a folder in a read-only place)
    if (FAILED(folder->GetAttributesOf(1, &one, &attributes)) || !(attributes & SFGAO_CANDELETE))
        return false;
    const auto path = KvPathFromPidl(m_tree.itemPidl(item).get());
    if (!path)
        return false;
    std::string from = *path;
    // pFrom is a list of paths closed by an empty one. For "/a/b" the buffer holds the path, this
    // NUL and the string's own.
    from.push_back('\0'); // the list's own end; the string adds the second NUL
    SHFILEOPSTRUCTA operation{};
    operation.hwnd = CHandleTable::instance().windowHandle(&m_tree);
    operation.wFunc = FO_DELETE; // permanent: our confirmation names the full path first
    operation.pFrom = from.c_str();
    // A user who cancels can leave the return value at 0, so the aborted flag has to be checked as
    // well.
    if (SHFileOperationA(&operation) != 0 || operation.fAnyOperationsAborted)
        return false;
    // The item is not touched again after the operation; the tracker looks it up by path. If it
    // has already left the tree, nothing is deleted twice.
    LPITEMIDLIST raw = nullptr;
    if (SUCCEEDED(KvPidlFromPath(*path, &raw, false))) {
        const CPidl list(raw);
        m_tracker.removeFolderItem(list.get());
    }
    return true;
}
