/*
 * Keeps one icon per command id in a map, filled singly or from a toolbar resource; a later icon
 * for the same command replaces the earlier one.
 */
#include "CXTPImageManager.h"

#include "CKitResources.h"

CXTPImageManager& CXTPImageManager::global()
{
    static CXTPImageManager s_global; // owned here for the process's life
    return s_global;
}

void CXTPImageManager::setIcon(UINT commandId, const QIcon& icon)
{
    m_icons[commandId] = icon;
}

bool CXTPImageManager::setIcons(UINT toolbarResourceId)
{
    const CKitToolbarResource* toolbar = CKitResources::instance().toolbar(toolbarResourceId);
    if (!toolbar)
        return false;
    for (const auto& [command, icon] : toolbar->images)
        m_icons[command] = icon;
    return true;
}

QIcon CXTPImageManager::getIcon(UINT commandId) const
{
    // Looks up with find, since operator[] would insert a null icon for an unknown command and
    // make hasIcon true.
    const auto found = m_icons.find(commandId);
    return found == m_icons.end() ? QIcon() : found->second;
}

bool CXTPImageManager::hasIcon(UINT commandId) const
{
    return m_icons.count(commandId) > 0;
}

void CXTPImageManager::removeAll()
{
    m_icons.clear();
}
