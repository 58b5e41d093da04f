// CDShortcutBar: see CDShortcutBar.h.
#include "CDShortcutBar.h"

#include "CShortcutBarItem.h"
#include "LoadImageControl.h"

#include <framework/controls-simple/SimpleControlSupport.h>
#include <framework/dialogs/CDialogElement.h>

#include <kit/CXTPPaintManager.h>

#include <HandleTable.h>
#include <IconHandle.h>
#include <TextConv.h>

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kShortcutImageSize = 24; // the image a shortcut's file picture is loaded at

// The shortcut object behind an entry of the collection (all of them are ours).
CShortcutBarItem* s_shortcut(const CComPtr<IShortcutBarItem>& item)
{
    // The cast is unchecked, so it relies on _makeShortcut being the one source of the
    // collection's items.
    return item ? static_cast<CShortcutBarItem*>(item.p) : nullptr;
}

} // namespace

CDShortcutBar::CDShortcutBar() { m_type = CComBSTR(u"ShortcutBar"); }

// Inside a destructor the call reaches this class's own CleanUp. After FinalRelease it finds no
// bar left to delete.
CDShortcutBar::~CDShortcutBar() { CleanUp(); }

void CDShortcutBar::FinalRelease() { CleanUp(); }

// The bar is told to forget this control before it is deleted, so its teardown cannot reach back
// into a control that may itself be going away. If the parent window already deleted the bar, the
// QPointer-style data() is null and only the reset remains.
void CDShortcutBar::_destroyBar()
{
    if (DHShortcutBar* bar = m_bar.data()) {
        bar->forgetOwner();
        delete bar; // the kit items go with it
    }
    m_bar = nullptr;
}

// The order matters: the collection is opened first with this control as its sink, the attributes
// are read before the bar is built from them, and the shortcuts come last because _makeShortcut
// needs the bar and its image manager.
HRESULT CDShortcutBar::Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const HRESULT opened = m_items.Open(m_engine, *this);
        if (FAILED(opened))
            return opened;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            ReadDescriptor(element);
            // ImageSize is not the size pictures are loaded at. It is the longest edge a picture
            // may have before the items grow, and also the lowest height put_ItemHeight accepts.
            GetIntAttribute(element, "ImageSize", m_imageSizeThreshold, 16);
            GetIntAttribute(element, "MinWidth", m_minWidth, -1);
            GetIntAttribute(element, "ItemHeight", m_itemHeight, 25);
            GetBoolAttribute(element, "Pane", m_pane, false);
            GetBoolAttribute(element, "SimplePane", m_simplePane, false);
            GetBoolAttribute(element, "PaneCaption", m_paneCaption, false);
            GetBoolAttribute(element, "ShowActiveOnTop", m_showActiveOnTop, true);
            ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = false});
        } else {
            m_imageSizeThreshold = 16;
        }
        m_parent = parent;
        QWidget* parentWindow = KvSimple::parentWindowOf(parent);
        // A former bar must go before m_images is replaced below, because the bar was given a bare
        // pointer to the old image manager.
        _destroyBar();
        m_bar = new DHShortcutBar(this, m_paneCaption); // deleted by _destroyBar
        // Needs m_bar to be set, since UpdateTheme passes the theme on only to an existing bar.
        UpdateTheme();
        m_bar->ShowGripper(false);
        m_images = std::make_unique<CXTPImageManager>();
        m_bar->SetImageManager(m_images.get());
        // Unset or negative values are raised to 0 to make a valid rectangle: a left of -1 becomes
        // 0.
        m_bar->Create(QRect(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0),
                            std::max(PackHeight(), 0)),
                      parentWindow, UINT(commandID));
        KvSimple::applyCommonBits(m_bar, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  true, m_tabStopAttr);
        // Only the height of an item is replaced; the width is read back from the bar and kept.
        m_bar->SetItemSize(QSize(m_bar->GetItemSize().width(), m_itemHeight));
        m_bar->SetMinimumClientHeight(m_itemHeight);
        m_bar->AllowFreeResize(true);
        m_bar->ShowExpandButton(false);
        m_bar->SetClientPaneVisible(m_pane || m_simplePane);
        m_bar->ShowActiveItemOnTop(m_showActiveOnTop);
        ApplyMessageFont(m_bar);
        m_window = m_bar.data();
        if (element)
            _readShortcuts(element);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

// Turns each declared Shortcut into an AddItem call on the collection, which comes back to
// OnAddItem. The attribute "Text" supplies the tooltip; the visible text is "Caption".
void CDShortcutBar::_readShortcuts(const XmlNode& element)
{
    IControlItems* items = m_items.items();
    if (!items)
        return;
    for (XmlNode& node : element.selectNodes("Shortcuts/Shortcut")) {
        CComBSTR caption, tooltip, image;
        GetStringAttribute(node, "Caption", caption, "", true);
        GetStringAttribute(node, "Text", tooltip, "", true);
        GetStringAttribute(node, "Image", image, "", true);
        // Set on the node before it becomes the panel's descriptor, so the panel is created with
        // this docking.
        node.setAttribute("Dock", "Fill");
        CComVariant panel;
        // only a shortcut that declares controls gets a panel: the others keep room for a tree of sub-items
        if (m_pane && !m_simplePane && m_engine && !node.childElements().empty()) {
            CComPtr<IDispatch> nodeElement;
            CComPtr<IDControl> made;
            // The node is wrapped as a descriptor object and the engine builds the panel with this
            // bar as parent. If either step fails, panel stays empty and the shortcut is still
            // added, without a pane.
            if (SUCCEEDED(CDialogElement::Make(node, &nodeElement)) &&
                m_engine->CreateControl(CComBSTR(u"PanelControl"), CComVariant(nodeElement.p), this, &made) == S_OK &&
                made) {
                AddControl(made);
                CComPtr<IDispatch> dispatch;
                made.QueryInterface(&dispatch.p);
                panel = dispatch.p;
            }
        }
        // AddItem(panel, image, caption, tooltip), as a script calls it; a failed call ends the shortcuts
        if (FAILED(KvAddItemWithArguments(items, {panel, CComVariant(image), CComVariant(caption),
                                                  CComVariant(tooltip)})))
            return;
    }
}

// Makes the script object, loads its picture, appends the kit item and links the two, then hands
// the object out through item. The caption and the tooltip must be VT_BSTR, because their bstrVal
// is read without a test here; OnAddItem and OnInsert check that first. On null nothing was
// appended and item is unchanged.
CShortcutBarItem* CDShortcutBar::_makeShortcut(const CComVariant& image, const CComVariant& caption,
                                               const CComVariant& tooltip, const CComVariant* panel, VARIANT* item)
{
    if (!m_bar)
        return nullptr;
    CComPtr<IShortcutBarItem> made;
    CShortcutBarItem* shortcut = nullptr;
    if (FAILED(CShortcutBarItem::Make(m_engine, m_script, m_bar, made, &shortcut)))
        return nullptr;
    shortcut->setTexts(CComBSTR(KvBstrView(caption.bstrVal)), CComBSTR(KvBstrView(tooltip.bstrVal)));
    // The kit item will be appended, so the present count is its position. OnInsert corrects it
    // through _renumber when the item moves.
    shortcut->setIndex(m_bar->GetItemCount());

    CComPtr<IDImage> picture;
    // The type is tested before the string is read. An empty name or a failed load leaves picture
    // null, and the shortcut is made without an icon.
    if (image.vt == VT_BSTR && SysStringLen(image.bstrVal) > 0 &&
        KvFennick::loadImageControl(image, m_engine, &picture, kShortcutImageSize, kShortcutImageSize) == S_OK &&
        picture) {
        shortcut->setImage(picture);
        LONG width = 0, height = 0;
        picture->get_ImageWidth(&width);
        picture->get_ImageHeight(&height);
        const int edge = int(std::max(width, height));
        // A picture longer than the threshold makes all items taller. With the threshold at 16, a
        // 24 by 24 picture sets it to 28 and the item height to 32; the next picture of that size
        // no longer exceeds 28, so the bar does not grow again.
        if (edge > m_imageSizeThreshold) {
            m_imageSizeThreshold = edge + 4;
            m_itemHeight = edge + 8;
            m_bar->SetItemSize(QSize(m_bar->GetItemSize().width(), m_itemHeight));
        }
    }

    const UINT id = UINT(m_bar->GetItemCount());
    CXTPShortcutBarItem* kitItem = nullptr;
    CComPtr<IDPanel> panelControl;
    // A panel is looked at only in full pane mode. An empty variant, as _readShortcuts passes for
    // a shortcut without controls, fails the type test and is ignored.
    if (panel && panel->vt == VT_DISPATCH && panel->pdispVal && m_pane && !m_simplePane)
        panel->pdispVal->QueryInterface(IID_IDPanel, reinterpret_cast<void**>(&panelControl.p));
    kitItem = m_bar->AddItem(id);
    shortcut->setKitItem(kitItem);
    if (panelControl) {
        LONG_PTR handle = 0;
        panelControl->get_element(&handle);
        // The panel gives its window as a handle, which the handle table turns back into a widget.
        // The kit item then shows the folder that holds the panel, not the panel's window itself.
        if (QWidget* window = CHandleTable::instance().window(std::uint32_t(handle));
            window && shortcut->attachPanel(panelControl, window, m_paneCaption))
            kitItem->SetClientWindow(shortcut->paneFolder());
    }
    if (picture) {
        // The image manager's present count serves as the id of the icon stored next, so the first
        // picture gets 0.
        const int iconId = m_images->count();
        kitItem->SetIconId(iconId);
        LONG_PTR iconHandle = 0;
        if (picture->get_Icon(&iconHandle) == S_OK && iconHandle) {
            HICON icon = reinterpret_cast<HICON>(iconHandle);
            m_images->setIcon(UINT(iconId), KvIconOf(icon));
            // The handle is freed here, after KvIconOf has made the icon from it.
            DestroyIcon(icon);
        }
    }
    kitItem->SetCaption(CString(KvBstrToUtf8(caption.bstrVal).c_str()));
    kitItem->SetTooltip(CString(KvBstrToUtf8(tooltip.bstrVal).c_str()));
    CComPtr<IDispatch> dispatch;
    made.QueryInterface(&dispatch.p);
    // The old content is released and the new reference moves into item. Once made goes out of
    // scope, that reference is what keeps the returned shortcut alive, so a caller must not clear
    // item while it still uses the pointer.
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = dispatch.Detach();
    m_bar->update();
    return shortcut;
}

// The texts are counted from the end so that both forms share one path: with four arguments they
// are 1, 2 and 3 and the pane is 0; with three they are 0, 1 and 2. Other counts or types make
// nothing and leave item alone. No renumbering is needed, as an appended item already has the
// right id.
void CDShortcutBar::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // AddItem(image, caption, tooltip) or AddItem(pane, image, caption, tooltip)
    const std::size_t n = params.size();
    if ((n != 3 && n != 4) || params[n - 1].vt != VT_BSTR || params[n - 2].vt != VT_BSTR ||
        params[n - 3].vt != VT_BSTR)
        return;
    if (!_makeShortcut(params[n - 3], params[n - 2], params[n - 1], n == 4 ? &params[0] : nullptr, item))
        return;
    _afterChange();
}

// Takes the three strings only, so an inserted shortcut never gets a panel here.
void CDShortcutBar::OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item)
{
    if (!m_bar || params.size() != 3 || params[0].vt != VT_BSTR || params[1].vt != VT_BSTR ||
        params[2].vt != VT_BSTR)
        return;
    const int before = m_bar->GetItemCount();
    CShortcutBarItem* shortcut = _makeShortcut(params[0], params[1], params[2], nullptr, item);
    if (!shortcut)
        return;
    // With four items before the call, the new one stands at 4, and an index of 1 moves it from 4
    // to 1. A negative index, or one at or past the old count, leaves it at the end.
    if (index >= 0 && index < before)
        m_bar->MoveItem(before, int(index)); // the appended kit item goes to its place
    // The new shortcut is passed along because the collection does not hold it until this event
    // returns.
    _renumber(shortcut);
    _afterChange();
}

bool CDShortcutBar::OnRemoveItem(LONG itemIndex)
{
    if (!m_bar)
        return true;
    // Unlinked before the kit item is removed: _renumber still meets this shortcut in the
    // collection, and skips it only because it has no kit item.
    if (CShortcutBarItem* removed = s_shortcut(m_items.ItemAt<IShortcutBarItem>(itemIndex)))
        removed->setKitItem(nullptr);
    m_bar->RemoveItem(UINT(std::uint16_t(itemIndex)));
    _renumber(nullptr);
    _afterChange();
    return true;
}

void CDShortcutBar::OnRemoveAll()
{
    if (m_bar)
        m_bar->RemoveAllItems();
    _afterChange();
}

// Keeps three numberings in step: the kit's order, the kit items' ids and the shortcuts' indexes.
// get_Selection returns the id as an index into the collection, so this must run whenever
// positions shift.
void CDShortcutBar::_renumber(CShortcutBarItem* added)
{
    if (!m_bar)
        return;
    for (int i = 0; i < m_bar->GetItemCount(); ++i)
        m_bar->GetItem(i)->SetID(UINT(i));
    // the kit's order is the collection's as it will stand once the event returns
    const auto place = [this](CShortcutBarItem* shortcut) {
        // The index is looked up through the kit item, not taken from the loop, since the
        // collection still shows its old state. When entry 1 of three is removed, the shortcut at
        // 2 gets index 1.
        if (shortcut && shortcut->kitItem())
            shortcut->setIndex(m_bar->IndexOf(shortcut->kitItem()));
    };
    const LONG count = m_items.Count();
    for (LONG i = 0; i < count; ++i)
        place(s_shortcut(m_items.ItemAt<IShortcutBarItem>(i)));
    place(added);
}

// Ends each change to the items: the automatic sides are refreshed, all items are given full
// lines, and the bar is laid out. An automatic side then needs Pack, and a second layout for the
// size that results.
void CDShortcutBar::_afterChange()
{
    if (!m_bar)
        return;
    int ignored = 0;
    // The getters are called for the values they store in m_height and m_width; the number
    // returned is not used.
    if (m_autoHeight)
        get_height(&ignored);
    if (m_autoWidth)
        get_width(&ignored);
    m_bar->SetExpandedLinesCount(m_bar->GetItemCount());
    _layout();
    _measureWidestItem();
    if (m_autoHeight || m_autoWidth) {
        Pack(VARIANT_TRUE);
        _layout();
    }
}

void CDShortcutBar::_layout()
{
    if (!m_bar)
        return;
    m_bar->Reposition();
    m_bar->RedrawControl();
    m_bar->update();
}

// Takes the larger of the caption widths, in the bar's font, and the preferred widths of the
// panes. Hidden items do not count, and a bar without visible items gives 0.
void CDShortcutBar::_measureWidestItem()
{
    m_widestItem = 0;
    if (!m_bar)
        return;
    const QFontMetrics metrics(m_bar->font());
    for (int i = 0; i < m_bar->GetItemCount(); ++i) {
        const CXTPShortcutBarItem* item = m_bar->GetItem(i);
        if (!item->IsVisible())
            continue;
        m_widestItem = std::max(m_widestItem, metrics.horizontalAdvance(toQString(item->GetCaption().view())));
        // The cast gives null both for an item without a client window and for a window of another
        // class, so neither affects the width.
        if (const auto* pane = dynamic_cast<const CXTPShortcutBarPane*>(item->GetClientWindow()))
            m_widestItem = std::max(m_widestItem, pane->GetPreferredWidth());
    }
}

// An automatic width is the widest item plus one item height: 90 and 25 give 115. MinWidth then
// acts as a floor, also for a fixed width, so a MinWidth of 120 gives 120. A MinWidth of 0 or less
// sets no floor.
HRESULT CDShortcutBar::get_width(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_autoWidth && m_bar) {
            _measureWidestItem();
            m_width = m_widestItem + m_itemHeight;
        }
        if (m_minWidth > 0 && m_width < m_minWidth)
            m_width = m_minWidth;
        return IDControlImpl::get_width(out);
    });
}

// Four shortcuts of height 25 give 4 * 25 + 2 = 102. A fixed height goes to the base class
// unchanged.
HRESULT CDShortcutBar::get_height(int* out) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_autoHeight && m_bar) // room for every shortcut, and the bar's frame
            m_height = m_bar->GetItemCount() * m_itemHeight + 2;
        return IDControlImpl::get_height(out);
    });
}

// Before the base class packs, the space left below the selected shortcut and its pane is given to
// the expanded lines. With a bar height of 300, shortcut 1 selected, items of 25 and a pane of
// 100, that is 300 - 2 * 25 - 100 = 150. Without a selection this step is skipped.
HRESULT CDShortcutBar::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT {
        LONG selection = -1;
        get_Selection(&selection);
        if (selection >= 0 && m_bar) {
            LONG paneHeight = 0;
            if (CComPtr<IShortcutBarItem> shortcut = m_items.ItemAt<IShortcutBarItem>(selection))
                shortcut->GetPaneHeight(&paneHeight);
            m_bar->SetExpandedLinesHeight(m_bar->height() - (selection + 1) * m_itemHeight - paneHeight);
        }
        return IDControlImpl::Pack(bResize);
    });
}

HRESULT CDShortcutBar::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnShortcutClick", m_onShortcutClick);
        BindScriptHandler(element, "OnSelectChanging", m_onSelectChanging);
        return S_OK;
    });
}

// Maps the paint manager's theme number to the bar's own: 0 stays 0, 2 and 4 give 2, 5 and 6 give
// 3, and any other number gives 1.
HRESULT CDShortcutBar::UpdateTheme() noexcept
{
    return KvComCall([&]() -> HRESULT {
        const int theme = CXTPPaintManager::instance().GetCurrentTheme();
        int barTheme = 1;
        if (theme == 0)
            barTheme = 0;
        else if (theme == 2 || theme == 4)
            barTheme = 2;
        else if (theme == 5 || theme == 6)
            barTheme = 3;
        if (m_bar)
            m_bar->SetTheme(barTheme);
        return S_OK;
    });
}

// The shortcuts are cleaned up while the bar and its kit items still exist; only then are the
// collection closed and the bar deleted. The tests on m_items, m_images and the bar let it run
// again, or run on a control that was never created.
HRESULT CDShortcutBar::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_items) {
            const LONG count = m_items.Count();
            for (LONG i = 0; i < count; ++i)
                if (CComPtr<IShortcutBarItem> shortcut = m_items.ItemAt<IShortcutBarItem>(i))
                    shortcut->CleanUp();
            m_items.Close(true);
        }
        // The manager is emptied but not deleted here, because the bar still has a pointer to it
        // until the next step.
        if (m_images)
            m_images->removeAll();
        _destroyBar();
        m_onShortcutClick = nullptr;
        m_onSelectChanging = nullptr;
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}

HRESULT CDShortcutBar::OnShortcutClick(LONG nIndex) noexcept
{
    return KvComCall([&]() -> HRESULT { return FireScriptEvent(m_onShortcutClick, {CComVariant(nIndex)}); });
}

// Without a handler the change is allowed and S_FALSE is returned. With one, only a successful
// call that answers with a VT_BOOL writes to allow; otherwise it keeps the value it came in with,
// so callers must set it beforehand.
HRESULT CDShortcutBar::OnSelectChanging(LONG nIndex, VARIANT_BOOL* allow) noexcept
{
    if (!allow)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        if (!m_onSelectChanging) {
            *allow = VARIANT_TRUE;
            return S_FALSE;
        }
        CComVariant answer;
        const HRESULT hr = FireScriptEvent(m_onSelectChanging, {CComVariant(nIndex)}, &answer);
        if (hr == S_OK && answer.vt == VT_BOOL)
            *allow = answer.boolVal;
        return hr;
    });
}

HRESULT CDShortcutBar::get_Items(IDispatch** out) noexcept { return m_items.GetDispatch(out); }

HRESULT CDShortcutBar::get_ItemHeight(LONG* out) noexcept { return s_value(out, LONG(m_itemHeight)); }

HRESULT CDShortcutBar::put_ItemHeight(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // A height that cannot be used is ignored with S_OK, not reported. Once a 24 by 24 picture
        // has raised the threshold to 28, 27 is ignored and 28 is taken.
        if (!m_bar || value <= 0 || value < m_imageSizeThreshold)
            return S_OK;
        m_itemHeight = int(value);
        m_bar->SetItemSize(QSize(m_bar->GetItemSize().width(), m_itemHeight));
        _layout();
        return S_OK;
    });
}

HRESULT CDShortcutBar::get_MinWidth(LONG* out) noexcept { return s_value(out, LONG(m_minWidth)); }

// Only stores the value: get_width applies it the next time the width is asked for.
HRESULT CDShortcutBar::put_MinWidth(LONG value) noexcept
{
    m_minWidth = int(value);
    return S_OK;
}

// Returns the selected kit item's id, which equals its position as long as _renumber has followed
// every move or removal. Without a bar or a selection it is -1.
HRESULT CDShortcutBar::get_Selection(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    const CXTPShortcutBarItem* selected = m_bar ? m_bar->GetSelectedItem() : nullptr;
    *out = selected ? LONG(selected->GetID()) : -1;
    return S_OK;
}

// Selecting an item here fires OnShortcutClick, as a click would, and does not ask
// OnSelectChanging. Clearing with -1 fires nothing, and an index for which the bar has no item is
// ignored.
HRESULT CDShortcutBar::put_Selection(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_bar)
            return S_OK;
        if (value == -1) {
            m_bar->SelectItem(nullptr);
            m_bar->ClearHotAndPressed();
            _layout();
            return S_OK;
        }
        if (CXTPShortcutBarItem* item = m_bar->GetItem(int(value))) {
            m_bar->SelectItem(item);
            OnShortcutClick(value);
        }
        return S_OK;
    });
}

HRESULT CDShortcutBar::get_Pane(VARIANT_BOOL* out) noexcept { return s_bool(out, m_pane); }

HRESULT CDShortcutBar::put_Pane(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Only VARIANT_TRUE itself, which is -1, counts as true here; a plain 1 turns the pane
        // off. The new value also decides whether shortcuts added later take a panel.
        m_pane = value == VARIANT_TRUE;
        if (m_bar) {
            m_bar->SetClientPaneVisible(m_pane);
            _layout();
        }
        return S_OK;
    });
}

HRESULT CDShortcutBar::get_ShowActiveOnTop(VARIANT_BOOL* out) noexcept { return s_bool(out, m_showActiveOnTop); }

HRESULT CDShortcutBar::put_ShowActiveOnTop(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Any value other than 0 counts as true, unlike in put_Pane.
        m_showActiveOnTop = value != 0;
        if (m_bar) {
            m_bar->ShowActiveItemOnTop(m_showActiveOnTop);
            _layout();
        }
        return S_OK;
    });
}

HRESULT CDShortcutBar::get_SimplePane(VARIANT_BOOL* out) noexcept { return s_bool(out, m_simplePane); }

// Only stores the flag. It is read when the next shortcut is made, and shortcuts that exist keep
// what they have.
HRESULT CDShortcutBar::put_SimplePane(VARIANT_BOOL value) noexcept
{
    m_simplePane = value != 0;
    return S_OK;
}

HRESULT CDShortcutBar::SetOnShortcutClick(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onShortcutClick, handler);
}

HRESULT CDShortcutBar::SetOnSelectChanging(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onSelectChanging, handler);
}
