// CTreeContextMenu: the shell's context menu over the tree's items.
#include "CTreeContextMenu.h"

#include "CTreeViewNobra.h"

#include <HandleTable.h>
#include <TextConv.h>
#include <shell/PopupMenu.h>

#include <QAction>
#include <QMenu>

namespace {

// Builds the shell's own menu for one tree item, shows it and runs what is chosen. The item's
// parent folder supplies an IContextMenu, which fills a native popup; the popup's separators are
// tidied before it is tracked. The shell numbers its entries from kFirstCommand, so an id minus
// kFirstCommand is the offset used for help texts, verbs and invocation alike. The keyboard route
// only works out a point and then takes the same path as the mouse.
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 30000;

// No separator at the start, none twice in a row; one at the end stays.
void tidySeparators(QMenu* menu)
{
    if (!menu)
        return;
    // Starting as true drops a leading separator. For example separator, Open, separator,
    // separator, Delete becomes Open, separator, Delete. The loop walks a copy of the action list,
    // so removing from the menu does not disturb it.
    bool isAfterSeparator = true; // the start counts as one
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            if (isAfterSeparator)
                menu->removeAction(action);
            isAfterSeparator = true;
        } else {
            isAfterSeparator = false;
        }
    }
}

// Owns a popup menu handle.
class CPopup {
public:
    CPopup() : m_menu(CreatePopupMenu()) {}
    ~CPopup() { DestroyMenu(m_menu); }
    CPopup(const CPopup&) = delete;
    CPopup& operator=(const CPopup&) = delete;
    HMENU get() const { return m_menu; }

private:
    HMENU m_menu;
};

} // namespace

CTreeContextMenu::CTreeContextMenu(CTreeViewNobra& tree, IArborelCtrlEvents& events, const ArborelOptions& options)
    : m_tree(tree), m_events(events), m_options(options)
{
}

bool CTreeContextMenu::showForSelection()
{
    CArborelItem* item = m_tree.selectedItem();
    if (!item)
        return false;
    const QRect label = m_tree.visualItemRect(item);
    return show(item, QPoint(label.left() + 1, (label.top() + label.bottom()) / 2));
}

std::string CTreeContextMenu::verbOf(IContextMenu* menu, UINT offset) const
{
    char verb[64] = {};
    if (FAILED(menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, sizeof(verb))))
        return {};
    // Forces an end to the string even if the handler filled the whole buffer without a
    // terminator.
    verb[sizeof(verb) - 1] = '\0';
    std::string text(verb);
    // ASCII lower case, so the tests for "rename" and "cut" match whatever case the handler
    // answers in.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool CTreeContextMenu::show(CArborelItem* item, const QPoint& point)
{
    if (!item || !m_options.AllowContextMenu)
        return false;
    CComPtr<IShellFolder> folder;
    if (FAILED(m_tree.parentFolderOf(item, &folder)) || !folder)
        return false;
    const HWND owner = CHandleTable::instance().windowHandle(&m_tree);
    PCUITEMID_CHILD one = item->m_pidl.get();
    CComPtr<IContextMenu> menu;
    if (FAILED(folder->GetUIObjectOf(owner, 1, &one, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu))) ||
        !menu)
        return false;
    const CPopup popup;
    // Without CMF_CANRENAME the shell is not asked to offer its rename entry.
    const UINT flags = m_options.AllowRenaming ? CMF_CANRENAME : CMF_NORMAL;
    if (FAILED(menu->QueryContextMenu(popup.get(), 0, kFirstCommand, kLastCommand, flags)))
        return false;
    QMenu* shown = KvMenuOf(popup.get());
    tidySeparators(shown);
    if (shown) {
        shown->setObjectName(QStringLiteral("ArborelContextMenu"));
        // help texts of the highlighted entries reach the host
        QObject::connect(shown, &QMenu::hovered, shown, [this, menu](QAction* action) {
            // The lambda holds its own reference to the context menu, and the connection ends with
            // the QMenu that is its context object.
            const UINT id = KvMenuActionId(action);
            if (id < kFirstCommand || id > kLastCommand)
                return;
            char16_t help[512] = {};
            // For the wide help text the size counts characters, not bytes, hence 512 and the
            // cast.
            if (SUCCEEDED(menu->GetCommandString(id - kFirstCommand, GCS_HELPTEXTW, nullptr,
                                                 reinterpret_cast<char*>(help), 512))) {
                help[511] = u'\0';
                m_events.onMenuSelectInfo(utf16ToUtf8(help));
            }
        });
    }
    const QPoint screen = m_tree.viewport()->mapToGlobal(point);
    const int chosen = int(TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x(), screen.y(), 0,
                                          owner, nullptr));
    // A dismissed menu gives 0, which is why ids start at 1. The answer is still true because a
    // menu was shown.
    if (chosen < int(kFirstCommand) || chosen > int(kLastCommand))
        return true;
    const UINT offset = UINT(chosen) - kFirstCommand;
    const std::string verb = verbOf(menu, offset);
    if (verb == "rename") {
        m_tree.startLabelEdit(item); // our own label editing, never the shell's prompt
        return true;
    }
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    // The command is passed by offset instead of by name, so entries without a verb can run too.
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.nShow = SW_SHOWNORMAL;
    const HRESULT hr = menu->InvokeCommand(&info);
    if (verb == "cut" && SUCCEEDED(hr))
        item->setForeground(0, m_tree.palette().brush(QPalette::Disabled, QPalette::Text)); // shown cut
    return true;
}
