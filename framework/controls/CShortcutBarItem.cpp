// CShortcutBarItem: see CShortcutBarItem.h.
#include "CShortcutBarItem.h"

#include "CShortcutBarSubItem.h"
#include "DHShortcutBar.h"
#include "LoadImageControl.h"

#include <kit/CXTPShortcutBar.h>

#include <IconHandle.h>
#include <TextConv.h>

#include <algorithm>

// Ties one shortcut of a bar to its pane, which is either a panel's window or a tree with a row
// for each placed sub-item. Scripts add and remove sub-items through the collection, whose events
// arrive here and change the tree; the tree's selection callbacks go the other way, turning a row
// into a position and calling the script's handlers. The pane is made once, by whichever of
// attachPanel and _treeFolder comes first, and both kinds share m_folder. CleanUp undoes all this
// and can run repeatedly, as it does from FinalRelease and again from this destructor.
CShortcutBarItem::~CShortcutBarItem() { CleanUp(); }

void CShortcutBarItem::FinalRelease() { CleanUp(); }

// Both out and object must be non-null, as they are cleared unchecked. The object pointer carries
// no reference of its own and lives only as long as out or another holder keeps the shortcut.
HRESULT CShortcutBarItem::Make(IDEngine* engine, IDispatch* script, CXTPShortcutBar* bar,
                               CComPtr<IShortcutBarItem>& out, CShortcutBarItem** object)
{
    out = nullptr;
    *object = nullptr;
    return KvComCall([&]() -> HRESULT {
        CComObject<CShortcutBarItem>* made = nullptr;
        const HRESULT hr = CComObject<CShortcutBarItem>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        out = made; // the one reference
        *object = made;
        made->m_engine = engine;
        made->m_script = script;
        made->m_bar = bar;
        // without it the shortcut simply has no sub-items (SubItems answers S_FALSE)
        made->m_subItems.Open(engine, *made);
        return S_OK;
    });
}

void CShortcutBarItem::setTexts(const CComBSTR& caption, const CComBSTR& tooltip)
{
    m_caption = caption;
    m_tooltip = tooltip;
}

CXTPShortcutBarItem* CShortcutBarItem::kitItem() const
{
    // The kit item is a plain pointer that doesn't clear itself when the bar deletes the item, so
    // it is handed out only while the bar still lists it.
    return m_bar && m_kitItem && m_bar->IndexOf(m_kitItem) >= 0 ? m_kitItem : nullptr;
}

void CShortcutBarItem::_layoutBar() const
{
    if (!m_bar)
        return;
    m_bar->Reposition();
    m_bar->RedrawControl();
    m_bar->update();
}

// Takes the caption from m_caption, so setTexts has to come first. The kit item's client window
// isn't set here, unlike in _treeFolder.
bool CShortcutBarItem::attachPanel(IDControl* panel, QWidget* window, bool showCaption)
{
    if (m_folder || !m_bar)
        return false;
    auto* folder = new CPaneFolder(); // owned through m_folder, deleted by CleanUp
    m_folder = folder;
    folder->CreateWithWindow(CString(KvBstrToUtf8(m_caption).c_str()), m_bar, window);
    folder->ShowCaption(showCaption);
    m_panel = panel;
    // The callback captures this, so CleanUp has to clear it before the folder is deleted.
    folder->onResized = [this](QSize size) {
        if (!m_panel)
            return;
        // the panel fills its pane: its children are laid out in the pane's size
        m_panel->SetRect(0, 0, size.width(), size.height());
        m_panel->Pack(VARIANT_TRUE);
    };
    return true;
}

// Returns the existing folder whatever it holds. With a panel in it there is no tree, so callers
// must test tree() as well; null comes back only when there is no folder and the bar is gone.
CPaneFolder* CShortcutBarItem::_treeFolder()
{
    if (m_folder || !m_bar)
        return m_folder.data();
    auto* folder = new CPaneFolder(); // owned through m_folder, deleted by CleanUp
    m_folder = folder;
    folder->CreateWithTree(CString(KvBstrToUtf8(m_caption).c_str()), m_bar);
    // A bar that isn't a DHShortcutBar gets no pane caption.
    const auto* bar = dynamic_cast<const DHShortcutBar*>(m_bar.data());
    folder->ShowCaption(bar && bar->paneCaption());
    folder->onSelChanging = [this](HTREEITEM next) {
        VARIANT_BOOL allow = VARIANT_FALSE; // a handler must answer true to let it move
        if (!m_onSubSelectChanging)
            return true;
        OnSubSelectChanging(_positionOf(next), &allow);
        // With a handler set, the move needs a Boolean true. A handler that fails, or answers the
        // number 1 instead of a Boolean, leaves allow false and the selection stays.
        return allow == VARIANT_TRUE;
    };
    folder->onSelChanged = [this](HTREEITEM selected) { OnSubSelectChange(_positionOf(selected)); };
    // the remembered kit item, wherever insertions and removals have moved it
    if (CXTPShortcutBarItem* item = kitItem())
        item->SetClientWindow(folder);
    return folder;
}

// Searches the live collection by row handle instead of trusting a stored index. If the first of
// three sub-items is removed, the last is found at 1 although it was placed with index 2.
LONG CShortcutBarItem::_positionOf(HTREEITEM treeItem) const
{
    if (!treeItem)
        return -1;
    const LONG count = m_subItems.Count();
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IShortcutBarSubItem> sub = m_subItems.ItemAt<IShortcutBarSubItem>(i);
        LONG handle = 0;
        if (sub && sub->get_TreeItem(&handle) == S_OK && HTREEITEM(handle) == treeItem)
            return i;
    }
    return -1;
}

// The sub-item is made and returned even when there is no tree to show it in; it then has no row,
// and its handle stays 0. A failed image load likewise costs only the picture.
void CShortcutBarItem::_addSubItem(const CComBSTR& text, const VARIANT* image, LONG position, VARIANT* item)
{
    CComPtr<IShortcutBarSubItem> sub;
    CShortcutBarSubItem* object = nullptr;
    if (FAILED(CShortcutBarSubItem::Make(text, m_bar, sub, &object)))
        return;
    CPaneFolder* folder = _treeFolder();
    HICON icon = nullptr;
    if (image && folder) {
        CComPtr<IDImage> picture;
        if (KvFennick::loadImageControl(*image, m_engine, &picture, 16, 16) == S_OK && picture) {
            object->setImage(picture);
            LONG width = 0, height = 0;
            LONG_PTR iconHandle = 0;
            picture->get_Icon(&iconHandle);
            icon = reinterpret_cast<HICON>(iconHandle);
            picture->get_ImageWidth(&width);
            picture->get_ImageHeight(&height);
            // The image list has to exist, sized to the picture, before AddImage below uses it.
            folder->ensureImageList(int(width), int(height));
        }
    }
    if (folder && folder->tree()) {
        CXTTreeCtrl* tree = folder->tree();
        const int imageIndex = icon ? tree->AddImage(KvIconOf(icon)) : -1;
        // The count is read before the insertion, so appending to three rows gives index 3, the
        // new row's place.
        const LONG index = position < 0 ? LONG(tree->GetCount()) : position;
        const HTREEITEM row = position < 0 ? tree->InsertItem(CString(KvBstrToUtf8(text).c_str()), imageIndex)
                                           : tree->InsertItemAt(int(position), CString(KvBstrToUtf8(text).c_str()),
                                                                imageIndex);
        tree->SetItemData(row, index);
        object->place(folder, row, index);
    }
    // The icon handle is released here whether or not a tree took the image.
    if (icon)
        DestroyIcon(icon);
    CComPtr<IDispatch> dispatch;
    sub.QueryInterface(&dispatch.p);
    VariantClear(item);
    item->vt = VT_DISPATCH;
    // Detach passes the reference on to the variant, so none is added or released.
    item->pdispVal = dispatch.Detach();
}

// The text is the last parameter in both forms, hence back(). Any other shape adds nothing and
// leaves the result untouched, but the bar is still laid out.
void CShortcutBarItem::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // AddItem(text) or AddItem(image, text)
    if ((params.size() == 1 || params.size() == 2) && params.back().vt == VT_BSTR)
        _addSubItem(CComBSTR(KvBstrView(params.back().bstrVal)), params.size() == 2 ? &params.front() : nullptr, -1,
                    item);
    _layoutBar();
}

// Inserting takes a text only; there is no form with an image.
void CShortcutBarItem::OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item)
{
    if (params.size() == 1 && params.front().vt == VT_BSTR)
        _addSubItem(CComBSTR(KvBstrView(params.front().bstrVal)), nullptr, index, item);
    _layoutBar();
}

// The row handle is read from the sub-item, so the collection must still hold it at this index
// when the event comes.
bool CShortcutBarItem::OnRemoveItem(LONG index)
{
    CComPtr<IShortcutBarSubItem> sub = m_subItems.ItemAt<IShortcutBarSubItem>(index);
    LONG handle = 0;
    // a sub-item without a row deletes nothing (a null row would mean the whole tree)
    if (sub && sub->get_TreeItem(&handle) == S_OK && handle && m_folder && m_folder->tree())
        m_folder->tree()->DeleteItem(HTREEITEM(handle));
    _layoutBar();
    return true;
}

// The emptied tree and its folder stay, and the next sub-item reuses them.
void CShortcutBarItem::OnRemoveAll()
{
    if (m_folder && m_folder->tree())
        m_folder->tree()->DeleteAllItems();
}

HRESULT CShortcutBarItem::get_SubItems(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_subItems)
        return S_FALSE;
    return m_subItems.items()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CShortcutBarItem::get_text(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_caption.Copy();
    // A null copy is an error only when there was a text to copy; an unset caption gives null with
    // S_OK.
    return (*out || !m_caption) ? S_OK : E_OUTOFMEMORY;
}

// The kit item changes only while the bar still has it, but m_caption changes regardless, and a
// pane made later takes its caption from there.
HRESULT CShortcutBarItem::put_text(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (CXTPShortcutBarItem* item = kitItem()) {
            item->SetCaption(CString(KvBstrToUtf8(value).c_str()));
            _layoutBar();
        }
        m_caption = CComBSTR(KvBstrView(value));
        return S_OK;
    });
}

HRESULT CShortcutBarItem::get_Index(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_index;
    return S_OK;
}

// Only stores the number; nothing moves in the bar.
HRESULT CShortcutBarItem::put_Index(LONG value) noexcept
{
    m_index = value;
    return S_OK;
}

HRESULT CShortcutBarItem::get_tooltip(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_tooltip.Copy();
    return (*out || !m_tooltip) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CShortcutBarItem::put_tooltip(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (CXTPShortcutBarItem* item = kitItem()) {
            item->SetTooltip(CString(KvBstrToUtf8(value).c_str()));
            _layoutBar();
        }
        m_tooltip = CComBSTR(KvBstrView(value));
        return S_OK;
    });
}

HRESULT CShortcutBarItem::get_Image(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_image)
        return S_OK;
    return m_image->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CShortcutBarItem::get_SubSelect(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = -1;
    if (!m_folder || !m_folder->tree())
        return S_FALSE;
    *out = _positionOf(m_folder->tree()->GetSelectedItem());
    // With no selected row, or one that matches no sub-item, the answer is -1 with S_FALSE.
    return *out < 0 ? S_FALSE : S_OK;
}

HRESULT CShortcutBarItem::put_SubSelect(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CXTTreeCtrl* tree = m_folder ? m_folder->tree() : nullptr;
        // A negative value clears the selection, and the result is S_FALSE even when that was
        // done.
        if (value < 0) {
            if (tree)
                tree->SelectItem(0);
            return S_FALSE;
        }
        CComPtr<IShortcutBarSubItem> sub = m_subItems.ItemAt<IShortcutBarSubItem>(value);
        LONG handle = 0;
        // A handle of 0 would clear the selection instead of moving it, so a sub-item without a
        // row is refused.
        if (!sub || !tree || sub->get_TreeItem(&handle) != S_OK || !handle)
            return S_FALSE;
        return tree->SelectItem(HTREEITEM(handle)) ? S_OK : S_FALSE;
    });
}

// No pane gives 0.
HRESULT CShortcutBarItem::GetPaneHeight(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = 0;
    if (!m_folder)
        return S_OK;
    const CXTTreeCtrl* tree = m_folder->tree();
    if (!tree) {
        *out = 10; // a panel's pane
        return S_OK;
    }
    const LONG count = LONG(tree->GetCount());
    *out = std::max(count * m_folder->imageHeight() + 10, count * tree->GetItemHeight() + 10);
    return S_OK;
}

HRESULT CShortcutBarItem::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_subItems.Close(true);
        if (CPaneFolder* folder = m_folder.data()) {
            // The callbacks capture this and would call into script, so they are cut before the
            // teardown below can change the selection or size.
            folder->onSelChanging = nullptr;
            folder->onSelChanged = nullptr;
            folder->onResized = nullptr;
            // The kit item lets go of the folder while it still exists, so it keeps no pointer to
            // a deleted window.
            if (CXTPShortcutBarItem* item = kitItem())
                item->SetClientWindow(nullptr);
            // the panel's window belongs to its control: it leaves the folder before the folder goes
            if (QWidget* window = folder->panelWindow())
                window->setParent(folder->parentWidget());
            delete folder;
        }
        m_folder = nullptr;
        m_panel = nullptr;
        return S_OK;
    });
}

// Calls the handler as a function whose "this" is the shortcut and whose one argument is the
// index. Named arguments come first in DISPPARAMS, so the DISPID_THIS value sits in args[0] and
// the index in args[1].
HRESULT CShortcutBarItem::_fire(const CComPtr<IDispatch>& handler, LONG index, VARIANT* result)
{
    // Keeps the shortcut alive during the call, even if the handler drops the script's last
    // reference. args[0] only borrows this pointer and is never cleared.
    CComPtr<IDispatch> self(static_cast<IShortcutBarItem*>(this));
    VARIANT args[2];
    args[0].vt = VT_DISPATCH;
    args[0].pdispVal = self;
    args[1].vt = VT_I4;
    args[1].lVal = index;
    DISPID named[] = {DISPID_THIS};
    DISPPARAMS params{args, named, 2, 1};
    return handler->Invoke(DISPID_VALUE, IID_NULL, 1024, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

HRESULT CShortcutBarItem::OnSubSelectChanging(LONG index, VARIANT_BOOL* allowChange) noexcept
{
    if (!allowChange)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        if (!m_onSubSelectChanging) {
            *allowChange = VARIANT_TRUE;
            return S_FALSE;
        }
        CComVariant answer;
        const HRESULT hr = _fire(m_onSubSelectChanging, index, &answer);
        // Written only on success with a Boolean answer; otherwise the value the caller put in
        // beforehand stands, so the caller picks the default.
        if (hr == S_OK && answer.vt == VT_BOOL)
            *allowChange = answer.boolVal;
        return hr;
    });
}

HRESULT CShortcutBarItem::OnSubSelectChange(LONG index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_onSubSelectChange)
            return S_FALSE;
        return _fire(m_onSubSelectChange, index, nullptr);
    });
}

// The new handler replaces the old one, and null removes it, after which the selection moves
// without asking.
HRESULT CShortcutBarItem::SetOnSubSelectChanging(IDispatch* handler) noexcept
{
    if (m_onSubSelectChanging.p != handler)
        m_onSubSelectChanging = handler;
    return S_OK;
}

HRESULT CShortcutBarItem::SetOnSubSelectChange(IDispatch* handler) noexcept
{
    if (m_onSubSelectChange.p != handler)
        m_onSubSelectChange = handler;
    return S_OK;
}
