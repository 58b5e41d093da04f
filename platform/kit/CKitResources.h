// CKitResources: the program's resource tables the kit loads by number, in
// place of compiled resources: menus (items with translation keys, command ids
// and sub-menus), toolbars (command ids, 0 = separator, with their images),
// strings ("status text\ntooltip" of a command) and icons. A program fills them
// at start; tests fill their own. Process-wide; user-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QIcon>

#include <map>
#include <optional>
#include <vector>

struct KV_EXPORT CKitMenuItem {
    UINT id = 0;                     // command; 0 for a separator or a popup
    CString text;                    // a translation key as a rule
    bool isSeparator = false;
    std::vector<CKitMenuItem> popup; // the sub-menu's items
    bool isPopup() const { return !popup.empty(); }

    static CKitMenuItem separator();
};

struct KV_EXPORT CKitToolbarResource {
    std::vector<UINT> buttons;   // 0 = separator
    int buttonSize = 16;         // square, in pixels
    std::map<UINT, QIcon> images; // the bitmap strip, by command
};

// A command's string split at its line break: the status-bar text and the
// tooltip (a string without a break is both).
struct KV_EXPORT CKitCommandTexts {
    CString description;
    CString tooltip;
};

class KV_EXPORT CKitResources {
public:
    static CKitResources& instance();

    void addMenu(UINT id, std::vector<CKitMenuItem> items);
    const std::vector<CKitMenuItem>* menu(UINT id) const;
    void addToolbar(UINT id, CKitToolbarResource toolbar);
    const CKitToolbarResource* toolbar(UINT id) const;
    void addString(UINT id, const CString& text);
    std::optional<CString> string(UINT id) const;
    // The command's string as its description and tooltip, none without a string.
    std::optional<CKitCommandTexts> commandTexts(UINT id) const;
    void addIcon(UINT id, const QIcon& icon);
    QIcon icon(UINT id) const; // a null icon when absent
    // Forgets everything (tests).
    void clear();

private:
    CKitResources() = default;
    std::map<UINT, std::vector<CKitMenuItem>> m_menus;
    std::map<UINT, CKitToolbarResource> m_toolbars;
    std::map<UINT, CString> m_strings;
    std::map<UINT, QIcon> m_icons;
};
