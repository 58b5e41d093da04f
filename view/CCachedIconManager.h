// CCachedIconManager: the small shell icons of one results list, kept by
// system image list index so that files of one type share one icon, plus the
// junction (link or mount root) icon and the unresolved icon. Lives with its
// list; the contents and largest-folders fills reload it. User-interface thread.
//
// Icons are QIcons held by value here (the cache owns each one it holds).
#pragma once

#include <CString.h>

#include <QIcon>

#include <map>

class CCachedIconManager {
public:
    static constexpr int kJunctionKey = 0x7FFFFFFF;
    static constexpr int kUnresolvedKey = 0x7FFFFFFE;

    CCachedIconManager();
    virtual ~CCachedIconManager();
    CCachedIconManager(const CCachedIconManager&) = delete;
    CCachedIconManager& operator=(const CCachedIconManager&) = delete;

    // The icon of the path's system image index (the unresolved icon without one).
    virtual QIcon getIcon(const CString& path);
    virtual QIcon getJunctionIcon();
    virtual QIcon getUnresolvedIcon();
    virtual void reload();
    virtual void loadSpecialIcons();
    virtual void clear();

    // How often the shell was asked for an icon (not for an index) since construction.
    int getIconQueryCount() const { return m_iconQueries; }

private:
    std::map<int, QIcon> m_icons;
    int m_iconQueries = 0;
};
