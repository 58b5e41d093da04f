/*
 * Keeps four independent tables keyed by number, so one id can name a menu, a toolbar, a string
 * and an icon at once. Adding under an id already present replaces the entry. Lookups never
 * insert: menus and toolbars come back as pointers into the tables, strings and icons as values.
 */
#include "CKitResources.h"

CKitMenuItem CKitMenuItem::separator()
{
    CKitMenuItem item;
    item.isSeparator = true;
    return item;
}

CKitResources& CKitResources::instance()
{
    static CKitResources s_resources; // the process's one table set, owned here
    return s_resources;
}

void CKitResources::addMenu(UINT id, std::vector<CKitMenuItem> items)
{
    m_menus[id] = std::move(items);
}

const std::vector<CKitMenuItem>* CKitResources::menu(UINT id) const
{
    const auto found = m_menus.find(id);
    // The pointer stays valid while other ids are added, since map nodes do not move, but clear()
    // leaves it dangling.
    return found == m_menus.end() ? nullptr : &found->second;
}

void CKitResources::addToolbar(UINT id, CKitToolbarResource toolbar)
{
    m_toolbars[id] = std::move(toolbar);
}

const CKitToolbarResource* CKitResources::toolbar(UINT id) const
{
    const auto found = m_toolbars.find(id);
    return found == m_toolbars.end() ? nullptr : &found->second;
}

void CKitResources::addString(UINT id, const CString& text)
{
    m_strings[id] = text;
}

std::optional<CString> CKitResources::string(UINT id) const
{
    const auto found = m_strings.find(id);
    // An empty string that was added is still returned; only an absent id gives nullopt.
    if (found == m_strings.end())
        return std::nullopt;
    return found->second;
}

std::optional<CKitCommandTexts> CKitResources::commandTexts(UINT id) const
{
    const std::optional<CString> text = string(id);
    if (!text)
        return std::nullopt;
    // Only the first break splits: "Open file\nOpen" has it at index 9, giving "Open file" and
    // "Open"; later breaks stay in the tooltip.
    const int lineBreak = text->Find('\n');
    if (lineBreak < 0)
        return CKitCommandTexts{*text, *text};
    return CKitCommandTexts{text->Left(lineBreak), text->Mid(lineBreak + 1)};
}

void CKitResources::addIcon(UINT id, const QIcon& icon)
{
    m_icons[id] = icon;
}

QIcon CKitResources::icon(UINT id) const
{
    const auto found = m_icons.find(id);
    return found == m_icons.end() ? QIcon() : found->second;
}

void CKitResources::clear()
{
    m_menus.clear();
    m_toolbars.clear();
    m_strings.clear();
    m_icons.clear();
}
