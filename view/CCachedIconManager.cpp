/*
 * Finds an icon in two cached steps: the path's kind leads to a system image index, and the index
 * to the icon. Each step's answer is kept, failures included, until clear. The two special icons
 * sit in the same map under reserved keys, so clear drops them too and loadSpecialIcons must
 * follow before they are asked for again, as reload does.
 */
#include "CCachedIconManager.h"

#include <PathRules.h>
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

std::string CCachedIconManager::kindOf(std::string_view path, bool folder, bool reparse)
{
    if (folder)
        return reparse ? "/junction" : "/folder"; // no name holds a "/"
    // Trailing slashes go first, so "a/b.C/" gives ".c". A leading dot counts as well: ".profile"
    // is its own kind, while "README" gives an empty one.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string kind = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
    for (char& c : kind)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return kind;
}

std::string CCachedIconManager::nameOfKind(const std::string& kind)
{
    // Extensions hold no slash, so a leading one marks both folder kinds. The empty test comes
    // first because front needs a character.
    return kind.empty() || kind.front() != '/' ? "file" + kind : "folder";
}

QIcon CCachedIconManager::getIcon(const CString& path, bool folder)
{
    const std::string kind = kindOf(path.view(), folder, false);
    const std::string name = nameOfKind(kind);
    const DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    const UINT byName = SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON;
    auto index = m_indexOfKind.find(kind);
    if (index == m_indexOfKind.end()) {
        SHFILEINFOA info{};
        const bool placed = SHGetFileInfoA(name.c_str(), attributes, &info, sizeof(info), byName | SHGFI_SYSICONINDEX);
        // -1 records a failed lookup, so the shell is not asked again for this kind.
        index = m_indexOfKind.emplace(kind, placed ? info.iIcon : -1).first;
    }
    if (index->second < 0)
        return getUnresolvedIcon();
    const auto found = m_icons.find(index->second);
    if (found != m_icons.end())
        return found->second;
    SHFILEINFOA iconInfo{};
    ++m_iconQueries;
    QIcon icon;
    if (SHGetFileInfoA(name.c_str(), attributes, &iconInfo, sizeof(iconInfo), byName | SHGFI_ICON) && iconInfo.hIcon) {
        icon = KvIconOf(iconInfo.hIcon);
        // The handle from SHGFI_ICON belongs to the caller and would leak without this.
        DestroyIcon(iconInfo.hIcon);
    }
    m_icons[index->second] = icon; // also a null one: not asked again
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
    if (style != m_fallbackStyle) {
        m_fallbackStyle = style;
        m_junctionFallback = style ? style->standardIcon(QStyle::SP_DirLinkIcon) : QIcon();
        m_unresolvedFallback = style ? style->standardIcon(QStyle::SP_FileIcon) : QIcon();
    }
    // Only absent icons are loaded, so a repeated call keeps those already held.
    if (!m_icons.count(kJunctionKey))
        m_icons[kJunctionKey] = QIcon::fromTheme(QStringLiteral("folder-remote"), m_junctionFallback);
    if (!m_icons.count(kUnresolvedKey))
        m_icons[kUnresolvedKey] = QIcon::fromTheme(QStringLiteral("unknown"), m_unresolvedFallback);
}

void CCachedIconManager::clear()
{
    m_icons.clear();
    m_indexOfKind.clear();
}

void CCachedIconManager::reload()
{
    clear();
    loadSpecialIcons();
}
