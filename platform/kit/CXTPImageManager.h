// CXTPImageManager: the icons of commands (command id -> QIcon) that the bars
// show. A bar may own one; the command bars own one; the process has a global
// one that every bar falls back to. User-interface thread.
#pragma once

#include <KvExport.h>
#include <WinTypes.h>

#include <QIcon>

#include <map>

class KV_EXPORT CXTPImageManager {
public:
    CXTPImageManager() = default;
    CXTPImageManager(const CXTPImageManager&) = delete;
    CXTPImageManager& operator=(const CXTPImageManager&) = delete;
    virtual ~CXTPImageManager() = default;

    // The process's manager, the last fallback of every bar.
    static CXTPImageManager& global();

    void setIcon(UINT commandId, const QIcon& icon);
    // The images of a toolbar resource, each for its command; false when the resource is unknown.
    bool setIcons(UINT toolbarResourceId);
    QIcon getIcon(UINT commandId) const; // null when absent
    bool hasIcon(UINT commandId) const;
    // How many icons it holds.
    int count() const { return int(m_icons.size()); }
    void removeAll();

private:
    std::map<UINT, QIcon> m_icons;
};
