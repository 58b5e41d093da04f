// CFolderCompleter: listing the typed path's folder through the shell folders.
#include "CFolderCompleter.h"

#include <TextConv.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>

#include <com/Com.h>

CFolderCompleter::CFolderCompleter(QObject* parent) : QCompleter(parent)
{
    setModel(&m_model);
    setCompletionMode(QCompleter::PopupCompletion);
    setFilterMode(Qt::MatchStartsWith);
    // names are bytes on this system: "Music" and "music" are two folders
    setCaseSensitivity(Qt::CaseSensitive);
    // The names are sorted ignoring case but matched by case, so the completer must not rely on
    // their order when searching.
    setModelSorting(QCompleter::UnsortedModel);
    setMaxVisibleItems(12);
}

// Lists again only when the folder part or the wish for hidden folders changes. "/home/an" lists
// "/home/"; going on to "/home/ann" reuses that list, while "/home/.c" lists afresh with hidden
// folders. Text not starting with a slash empties the model.
void CFolderCompleter::updateFor(const QString& typed)
{
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (!typed.startsWith(u'/') || slash < 0) {
        m_listedFolder.clear();
        m_model.setStringList({});
        return;
    }
    const QString folder = typed.left(slash + 1);
    const bool isHiddenWanted = typed.mid(slash + 1).startsWith(u'.');
    if (folder == m_listedFolder && isHiddenWanted == m_isHiddenListed)
        return;
    m_listedFolder = folder;
    m_isHiddenListed = isHiddenWanted;
    m_model.setStringList(_listFolders(folder, isHiddenWanted));
}

// Gives whole paths, not bare names, because the completer matches them against the whole typed
// text. Any failure gives an empty list.
QStringList CFolderCompleter::_listFolders(const QString& folder, bool isHiddenWanted) const
{
    QStringList paths;
    LPITEMIDLIST raw = nullptr;
    if (FAILED(KvPidlFromPath(fromQString(folder), &raw, true)))
        return paths;
    const CPidl folderList(raw);
    CComPtr<IShellFolder> shellFolder;
    if (FAILED(KvBindFolder(folderList.get(), &shellFolder)))
        return paths;
    CComPtr<IEnumIDList> items;
    const SHCONTF flags = SHCONTF_FOLDERS | (isHiddenWanted ? SHCONTF_INCLUDEHIDDEN : 0);
    // EnumObjects may succeed with S_FALSE and no enumerator, so only S_OK counts.
    if (shellFolder->EnumObjects(0, flags, &items) != S_OK || !items)
        return paths;
    PITEMID_CHILD child = nullptr;
    while (items->Next(1, &child, nullptr) == S_OK) {
        const CPidl item(child);
        const CPidl whole(ILCombine(folderList.get(), item.get()));
        // Items without a file-system path are left out.
        if (const std::optional<std::string> path = whole ? KvPathFromPidl(whole.get()) : std::nullopt)
            paths << toQString(*path);
    }
    paths.sort(Qt::CaseInsensitive);
    return paths;
}
