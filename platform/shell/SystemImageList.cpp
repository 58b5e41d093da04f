// The process-wide indexed icon list over the desktop icon theme.
#include "SystemImageList.h"

#include <QFileIconProvider>
#include <QGuiApplication>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// Icons are kept as entries in a vector whose positions are the public indexes, with a map from
// theme name to position. The constructor fills the fixed indexes first, and indexOf appends
// unknown names after them. An entry starts as a name and a kind; its icon is made and kept when
// icon() first asks for it. One mutex guards both containers, and the ImageList functions are thin
// calls onto the same single list.
struct CEntry {
    QString themeName;
    ShellIconKind kind;
    QIcon icon;
    bool isMade = false;
};

// Gives the standard icon for a kind, or a null icon when no GUI application exists. It runs as an
// argument of QIcon::fromTheme, so it is evaluated even when the theme has the icon.
QIcon fallbackIcon(ShellIconKind kind)
{
    // QFileIconProvider needs a GUI application for its style's pixmaps
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon();
    QFileIconProvider provider;
    switch (kind) {
    case ShellIconKind::File:
        return provider.icon(QAbstractFileIconProvider::File);
    case ShellIconKind::Folder:
        return provider.icon(QAbstractFileIconProvider::Folder);
    case ShellIconKind::Drive:
        return provider.icon(QAbstractFileIconProvider::Drive);
    case ShellIconKind::Network:
        return provider.icon(QAbstractFileIconProvider::Network);
    case ShellIconKind::Computer:
        return provider.icon(QAbstractFileIconProvider::Computer);
    case ShellIconKind::Desktop:
        return provider.icon(QAbstractFileIconProvider::Desktop);
    }
    // Reached when kind holds a value outside the enumerators.
    return QIcon();
}
} // namespace

class CSystemImageList::CImp {
public:
    mutable std::mutex m_mutex; // indexOf may come from any thread
    // Entries are appended and not removed or moved to another position, which keeps an index
    // given out earlier valid.
    std::vector<CEntry> m_entries;
    std::unordered_map<QString, int> m_byName;

    // The caller holds m_mutex, except in the constructor, where no other thread can see the
    // object yet. The first kind given for a name stays: asking again with another kind returns
    // the old index and leaves the fallback unchanged.
    int add(const QString& name, ShellIconKind kind)
    {
        const auto it = m_byName.find(name);
        if (it != m_byName.end())
            return it->second;
        // The index is the size before the append. The 18 stock names take 0 to 17, so the first
        // new name gets 18.
        const int index = int(m_entries.size());
        m_entries.push_back(CEntry{name, kind, QIcon(), false});
        m_byName.emplace(name, index);
        return index;
    }
};

CSystemImageList::CSystemImageList() : m_imp(std::make_unique<CImp>())
{
    // the fixed indexes, in the order of the kIconIndex constants
    const std::pair<const char*, ShellIconKind> stock[] = {
        {"text-x-generic", ShellIconKind::File},
        {"x-office-document", ShellIconKind::File},
        {"application-x-executable", ShellIconKind::File},
        {"folder", ShellIconKind::Folder},
        {"folder-open", ShellIconKind::Folder},
        {"media-floppy", ShellIconKind::Drive},
        {"drive-removable-media", ShellIconKind::Drive},
        {"drive-harddisk", ShellIconKind::Drive},
        {"folder-remote", ShellIconKind::Network},
        {"folder-unknown", ShellIconKind::Folder},
        {"drive-optical", ShellIconKind::Drive},
        {"media-flash", ShellIconKind::Drive},
        {"network-workgroup", ShellIconKind::Network},
        {"computer", ShellIconKind::Computer},
        {"user-desktop", ShellIconKind::Desktop},
        {"preferences-system", ShellIconKind::Folder},
        {"printer", ShellIconKind::Folder},
        {"emblem-symbolic-link", ShellIconKind::File},
    };
    // Position in the table becomes the index, so a row inserted, removed or repeated would shift
    // the ones after it away from their constants.
    for (const auto& [name, kind] : stock)
        m_imp->add(QString::fromLatin1(name), kind);
}

CSystemImageList::~CSystemImageList() = default;

CSystemImageList& CSystemImageList::instance()
{
    // The language makes this initialization happen once, even when several threads arrive
    // together.
    static CSystemImageList s_list; // the process's one list, owned here
    return s_list;
}

int CSystemImageList::indexOf(const QString& themeName, ShellIconKind kind)
{
    std::lock_guard lock(m_imp->m_mutex);
    return m_imp->add(themeName, kind);
}

QIcon CSystemImageList::icon(int index)
{
    std::lock_guard lock(m_imp->m_mutex);
    if (index < 0 || std::size_t(index) >= m_imp->m_entries.size())
        return QIcon();
    // This reference holds while the lock is held; an add from another thread could otherwise
    // reallocate the vector under it.
    CEntry& entry = m_imp->m_entries[std::size_t(index)];
    if (!entry.isMade) {
        entry.icon = QIcon::fromTheme(entry.themeName, fallbackIcon(entry.kind));
        // Set even when the icon came out null, so a lookup that found nothing is not repeated.
        entry.isMade = true;
    }
    return entry.icon;
}

QString CSystemImageList::themeName(int index) const
{
    std::lock_guard lock(m_imp->m_mutex);
    if (index < 0 || std::size_t(index) >= m_imp->m_entries.size())
        return QString();
    return m_imp->m_entries[std::size_t(index)].themeName;
}

int CSystemImageList::count() const
{
    std::lock_guard lock(m_imp->m_mutex);
    return int(m_imp->m_entries.size());
}

// The flags are ignored. A bad index is not caught here: it reaches KvCreateIcon as a null QIcon.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    return list ? KvCreateIcon(list->icon(index)) : nullptr;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? list->count() : 0; }

HIMAGELIST KvImageListFromHandle(DWORD_PTR handle)
{
    // The handle is compared with the list's address and never dereferenced, so an arbitrary
    // number gives null. The call creates the list if it does not exist yet.
    return handle == reinterpret_cast<DWORD_PTR>(&CSystemImageList::instance()) ? &CSystemImageList::instance()
                                                                               : nullptr;
}
