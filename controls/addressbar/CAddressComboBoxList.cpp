// CAddressComboBoxList: the drives menu read into list lines, and their invocation.
#include "CAddressComboBoxList.h"

#include "CDrivesContextMenu.h"

#include <HandleTable.h>
#include <shell/PopupMenu.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace nspAddressComponent {

namespace {

// Copies a menu from the support object into list rows and runs the entry of a picked row. fill()
// lets the menu write its entries into a temporary popup, then takes text, icon and command id
// from each usable one. Row n of m_lines and m_commandIds[n] belong together, so they are added
// and cleared together. The popup is gone when fill() returns, but m_menu is kept: the delegate
// has it measure and draw the rows, and invoke() needs it.
constexpr int kMinLineHeight = 18;

// Lines are measured and drawn by the drives menu itself, as its own popup draws them.
class CDrivesLineDelegate : public QStyledItemDelegate {
public:
    explicit CDrivesLineDelegate(CAddressComboBoxList& list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kMinLineHeight);
        CComQIPtr<IContextMenu2> menu(m_list.menu());
        if (!menu)
            return size;
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_MENU;
        measure.itemID = m_list.commandIdOf(index.row());
        if (SUCCEEDED(menu->HandleMenuMsg(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)))) {
            // The menu's answer can only enlarge the line: a height of 10 gives 18, a height of 22
            // gives 22. An unanswered width stays 0 and leaves the default.
            size.setHeight(std::max<int>(kMinLineHeight, static_cast<int>(measure.itemHeight)));
            size.setWidth(std::max<int>(size.width(), static_cast<int>(measure.itemWidth)));
        }
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CComQIPtr<IContextMenu2> menu(m_list.menu());
        if (!menu)
            return QStyledItemDelegate::paint(painter, option, index);
        const bool isSelected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, isSelected ? option.palette.color(QPalette::Highlight)
                                                  : option.palette.color(QPalette::Base));
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_MENU;
        draw.itemID = m_list.commandIdOf(index.row());
        draw.itemState = isSelected ? ODS_SELECTED : 0;
        draw.painter = painter;
        draw.rcItem = option.rect;
        // The menu draws with the view's own painter; save and restore keep its pen, clip or font
        // changes out of the following rows.
        painter->save();
        if (FAILED(menu->HandleMenuMsg(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)))) {
            painter->restore();
            return QStyledItemDelegate::paint(painter, option, index);
        }
        painter->restore();
    }

private:
    CAddressComboBoxList& m_list;
};

} // namespace

CAddressComboBoxList::CAddressComboBoxList(QWidget* parent) : QListView(parent)
{
    setIconSize(QSize(16, 16));
    setItemDelegate(new CDrivesLineDelegate(*this)); // owned by this list (Qt parent)
}

// 0 can mean "no line" because fill() hands out ids from 1 and skips actions with id 0.
UINT CAddressComboBoxList::commandIdOf(int line) const
{
    return line >= 0 && line < lineCount() ? m_commandIds[static_cast<std::size_t>(line)] : 0;
}

CAddressComboBoxList::~CAddressComboBoxList() = default;

bool CAddressComboBoxList::fill()
{
    // Emptying first means that a failure below leaves an empty list, not the lines of an earlier
    // menu.
    empty();
    if (!m_support)
        return false;
    CComPtr<IContextMenu> menu;
    if (FAILED(m_support->GetUIObject(UIT_DRIVESBUTTON, 0, IID_IContextMenu, reinterpret_cast<void**>(&menu))) || !menu)
        return false;
    struct MenuOwner {
        HMENU handle = CreatePopupMenu();
        ~MenuOwner() { DestroyMenu(handle); }
    } popup;
    if (!popup.handle || FAILED(menu->QueryContextMenu(popup.handle, 0, 1, 30000, 0)))
        return false;
    // Kept only once the query has succeeded, so isFilled() stays false after a failed fill.
    m_menu = menu;
    for (QAction* action : KvMenuOf(popup.handle)->actions()) {
        // Skipped entries make row numbers differ from menu positions, which is why each row's id
        // is stored.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const UINT id = KvMenuActionId(action);
        if (id == 0)
            continue;
        // For example "&R && D" becomes "R & D": the pair is parked as \x01 while single marks are
        // removed, then turned back into one "&".
        QString text = action->text();
        // "&" only marks the menu's mnemonic; a doubled one is a real "&"
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        auto* line = new QStandardItem(action->icon(), text); // owned by the model
        line->setEditable(false);
        line->setToolTip(text);
        m_lines.appendRow(line);
        m_commandIds.push_back(id);
    }
    return true;
}

void CAddressComboBoxList::empty()
{
    m_menu.Release();
    m_lines.clear();
    m_commandIds.clear();
}

bool CAddressComboBoxList::invoke(int line)
{
    if (!m_menu || line < 0 || line >= lineCount())
        return false;
    CComPtr<IContextMenu> menu = m_menu; // the invocation may close and empty the list
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = CHandleTable::instance().windowHandle(this);
    // The verb is an offset from the first id given to QueryContextMenu, which was 1, so id 5 is
    // sent as 4.
    info.lpVerb = MAKEINTRESOURCEA(m_commandIds[static_cast<std::size_t>(line)] - 1);
    info.nShow = 1; // SW_SHOWNORMAL
    return SUCCEEDED(menu->InvokeCommand(&info));
}

} // namespace nspAddressComponent
