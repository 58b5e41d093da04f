#include "CCachedIconManager.h"

#include <shell/FileInfo.h>

#include <QApplication>
#include <QStyle>

CCachedIconManager::CCachedIconManager()
{
    loadSpecialIcons();
}

CCachedIconManager::~CCachedIconManager()
{
    clear();
}

QIcon CCachedIconManager::getIcon(const CString& path)
{
    SHFILEINFOA info{};
    if (!SHGetFileInfoA(path.GetString(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return getUnresolvedIcon();
    const auto found = m_icons.find(info.iIcon);
    if (found != m_icons.end())
        return found->second;
    SHFILEINFOA iconInfo{};
    ++m_iconQueries;
    QIcon icon;
    if (SHGetFileInfoA(path.GetString(), 0, &iconInfo, sizeof(iconInfo), SHGFI_ICON | SHGFI_SMALLICON) && iconInfo.hIcon) {
        icon = KvIconOf(iconInfo.hIcon);
        DestroyIcon(iconInfo.hIcon);
    }
    m_icons[info.iIcon] = icon; // also a null one: not asked again
    return icon;
}

QIcon CCachedIconManager::getJunctionIcon()
{
    return m_icons[kJunctionKey];
}

QIcon CCachedIconManager::getUnresolvedIcon()
{
    return m_icons[kUnresolvedKey];
}

void CCachedIconManager::loadSpecialIcons()
{
    // the product's two icons come from the icon theme, with the style's as fallback
    QStyle* style = QApplication::style();
    if (!m_icons.count(kJunctionKey))
        m_icons[kJunctionKey] = QIcon::fromTheme(QStringLiteral("folder-remote"),
                                                 style ? style->standardIcon(QStyle::SP_DirLinkIcon) : QIcon());
    if (!m_icons.count(kUnresolvedKey))
        m_icons[kUnresolvedKey] = QIcon::fromTheme(QStringLiteral("unknown"),
                                                   style ? style->standardIcon(QStyle::SP_FileIcon) : QIcon());
}

void CCachedIconManager::clear()
{
    m_icons.clear();
}

void CCachedIconManager::reload()
{
    clear();
    loadSpecialIcons();
}
