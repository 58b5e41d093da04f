// CCachedIconManager: the small shell icons of one results list, kept by
// system image list index so that files of one type share one icon, plus the
// junction (link or mount root) icon and the unresolved icon. The index comes
// from the name's kind and the folder bit alone (never from the file system),
// once per kind. Lives with its list; the
// contents and largest-folders fills reload it. User-interface thread.
//
// Icons are QIcons held by value here (the cache owns each one it holds).
#pragma once

#include <CString.h>

#include <QIcon>

#include <map>
#include <string>
#include <string_view>

class QStyle;

class CCachedIconManager {
public:
    static constexpr int kJunctionKey = 0x7FFFFFFF;
    static constexpr int kUnresolvedKey = 0x7FFFFFFE;

    CCachedIconManager();
    virtual ~CCachedIconManager();
    CCachedIconManager(const CCachedIconManager&) = delete;
    CCachedIconManager& operator=(const CCachedIconManager&) = delete;

    // The icon of the system image index of the path's name (the unresolved icon without one).
    virtual QIcon getIcon(const CString& path, bool folder = false);
    virtual QIcon getJunctionIcon();
    virtual QIcon getUnresolvedIcon();
    virtual void reload();
    virtual void loadSpecialIcons();
    virtual void clear();

    // The kind a path's (or a name's) icon and type are shared by, as the shell of the
    // program's first home typed files: a folder, a reparse folder, else the
    // extension from the last "." (lower case; empty without one).
    static std::string kindOf(std::string_view path, bool folder, bool reparse);
    // A name of that kind to ask the shell about ("file.txt", "file", "folder").
    static std::string nameOfKind(const std::string& kind);

    // How often the shell was asked for an icon (not for an index) since construction.
    int getIconQueryCount() const { return m_iconQueries; }

private:
    std::map<int, QIcon> m_icons;
    std::map<std::string, int> m_indexOfKind;
    int m_iconQueries = 0;
    // The style's fallbacks of the two special icons, kept across reloads (the
    // style draws them from its own images, which only a new style changes).
    const QStyle* m_fallbackStyle = nullptr; // not owned; compared only
    QIcon m_junctionFallback;
    QIcon m_unresolvedFallback;
};
