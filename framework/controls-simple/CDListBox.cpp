// CDListBox: see CDListBox.h.
#include "CDListBox.h"

#include "CListBoxItem.h"
#include "CListBoxWindow.h"
#include "ItemScriptCall.h"
#include "SimpleControlSupport.h"

#include <QSignalBlocker>

namespace {

// Keeps the rows of a native list in step with an item collection. Scripts change the collection,
// its events arrive at the itemsAdd, itemsInsert, itemsRemove and itemsRemoveAll methods, and
// these change the rows with the widget's signals blocked. Create therefore connects the
// collection and makes the window before it parses the descriptor's items. A selection made by the
// user comes in through OnCommand, while the property setters fire the event themselves. rowOf
// leads from an item back to its row.
constexpr std::uint32_t kNotify = 0x1;                // LBS_NOTIFY
constexpr std::uint32_t kNoIntegralHeight = 0x100;    // LBS_NOINTEGRALHEIGHT
constexpr std::uint32_t kVerticalScroll = 0x200000;   // WS_VSCROLL
constexpr UINT kSelectionChange = 1;                  // LBN_SELCHANGE
constexpr int kAutoWidth = 68, kAutoHeight = 61;      // pixels

// Compares COM identity. One object may hand out different pointers for different interfaces, so
// only the pointers it returns for IID_IUnknown can be compared. A null on either side counts as
// different.
bool s_sameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return false;
    CComPtr<IUnknown> first, second;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first.p));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second.p));
    return first && first == second;
}

} // namespace

CDListBox::CDListBox() { m_type = CComBSTR(u"ListBox"); }

CDListBox::~CDListBox()
{
    _disconnectItems();
    m_listWindow.reset();
}

// Runs the same teardown as an explicit CleanUp; after one, it finds m_items null and no window
// left.
void CDListBox::FinalRelease() { CleanUp(); }

CListBoxWindow* CDListBox::_list() const { return m_listWindow ? m_listWindow->as<CListBoxWindow>() : nullptr; }

HRESULT CDListBox::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        CComPtr<IDispatch> loader;
        // The loader that makes the collection comes from the engine. All this happens before any
        // widget exists, so a failure here leaves no window behind.
        if (!m_engine)
            return E_NOINTERFACE;
        HRESULT hr = m_engine->get_objectLoader(&loader);
        if (FAILED(hr) || !loader)
            return FAILED(hr) ? hr : E_FAIL;
        CComPtr<IDispatch> made = CreateThroughLoader(loader, kPaneronModule, u"Paneron.ControlItems");
        if (!made)
            return E_FAIL;
        CComPtr<IControlItems> items;
        hr = made->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&items.p));
        if (FAILED(hr))
            return hr;
        // m_items is set only once the connection stands, so after a failure _disconnectItems has
        // nothing to undo.
        hr = m_itemsConnection.connect(items, this);
        if (FAILED(hr))
            return hr;
        m_items = items;

        const XmlNode element = KvDescriptorNode(descriptor);
        if (element && !ReadDescriptor(element))
            return S_FALSE;
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = false});

        m_parent = parent;
        auto* list = new CListBoxWindow(this, KvSimple::parentWindowOf(parent));
        m_listWindow =
            std::make_unique<CSimpleWindow>("listbox", kNotify | kNoIntegralHeight | kVerticalScroll, list);
        KvSimple::applyCommonBits(list, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        ApplyMessageFont(list);
        m_window = list;
        // The items are parsed last because _addRow does nothing without the list widget; parsed
        // any earlier, they would get no rows.
        KvSimple::ParseItems(*this, m_items, element);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDListBox::_disconnectItems()
{
    // CleanUp and the destructor both come here; the second pass finds m_items null and returns.
    if (!m_items)
        return;
    m_items->RemoveAll(); // fires nothing
    m_itemsConnection.disconnect();
    m_items = nullptr;
}

int CDListBox::rowOf(IUnknown* item) const
{
    LONG count = 0;
    if (!m_items || !item || m_items->GetCount(&count) != S_OK)
        return -1;
    // A linear search by identity that gives the first match. Two items with equal text and data
    // are still told apart.
    for (LONG i = 0; i < count; ++i) {
        CComVariant entry;
        if (m_items->GetItem(i, &entry) == S_OK && entry.vt == VT_DISPATCH && s_sameObject(entry.pdispVal, item))
            return int(i);
    }
    return -1;
}

void CDListBox::_addRow(int position, const VARIANT& params, VARIANT* item)
{
    CListBoxWindow* list = _list();
    const std::vector<CComVariant> args = KvItemArguments(params);
    // The arguments stand in reverse order: for AddItem("Red", 7), args[0] is 7 and args[1] is
    // "Red". With another count, or a text that is not a string, both the list and *item stay as
    // they were.
    if (!list || args.size() != 2 || args[1].vt != VT_BSTR)
        return;
    const CComBSTR text(KvBstrView(args[1].bstrVal));
    CComPtr<IListBoxItem> made;
    if (FAILED(CListBoxItem::Make(text, args[0], list, &made)))
        return;
    const QSignalBlocker quiet(list);
    const QString shown = toQString(KvBstrToUtf8(text));
    int row = position;
    // In a list of 3 rows, position 1 inserts before the second row, while -1, 3 or 7 append and
    // make row 3. The item is then given the row really used, not the position asked for.
    if (position < 0 || position >= list->count()) {
        list->addItem(shown);
        row = list->count() - 1;
    } else {
        list->insertItem(position, shown);
    }
    made->put_Index(row);
    VariantClear(item);
    // The variant becomes a valid null object before the query, so a failed query leaves nothing
    // dangling in it. On success the reference the query adds passes to the caller.
    item->vt = VT_DISPATCH;
    item->pdispVal = nullptr;
    made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
}

void CDListBox::itemsAdd(const VARIANT& params, VARIANT* item) { _addRow(-1, params, item); }

void CDListBox::itemsInsert(LONG index, const VARIANT& params, VARIANT* item) { _addRow(int(index), params, item); }

bool CDListBox::itemsRemove(LONG index)
{
    if (CListBoxWindow* list = _list(); list && index >= 0 && index < list->count()) {
        const QSignalBlocker quiet(list);
        // This must be read before the row is taken out, since the removal itself can move the
        // selection to a neighbouring row. takeItem hands over ownership of the row, hence the
        // delete. An index outside the list changes no row, yet the method still answers true.
        const bool wasSelected = list->selectedRow() == int(index);
        delete list->takeItem(int(index));
        if (wasSelected)
            list->selectRow(-1);
    }
    return true;
}

void CDListBox::itemsRemoveAll()
{
    if (CListBoxWindow* list = _list()) {
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

HRESULT CDListBox::get_width(int* out) noexcept
{
    // The fixed width replaces the stored one only while the list exists; before Create and after
    // CleanUp the stored value is used.
    if (m_autoWidth && _list())
        m_width = kAutoWidth;
    return IDControlImpl::get_width(out);
}

HRESULT CDListBox::get_height(int* out) noexcept
{
    if (m_autoHeight && _list())
        m_height = kAutoHeight;
    return IDControlImpl::get_height(out);
}

HRESULT CDListBox::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnSelectedIndexChanged", m_onSelectedIndexChanged);
        BindScriptHandler(element, "OnDoubleClick", m_onDoubleClick);
        return S_OK;
    });
}

HRESULT CDListBox::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The collection is let go while the list its items were made with still exists.
        _disconnectItems();
        m_listWindow.reset(); // the rows go with the window
        m_onSelectedIndexChanged = nullptr;
        m_onDoubleClick = nullptr;
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}

HRESULT CDListBox::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    // The selection change is the one code handled here, and it counts as handled even when no
    // script handler is set. Other codes answer S_OK with the flag false.
    if (_list() && code == kSelectionChange) {
        OnSelectedIndexChanged();
        *pbHandled = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT CDListBox::OnSelectedIndexChanged() noexcept { return FireScriptEvent(m_onSelectedIndexChanged, {}); }

HRESULT CDListBox::OnDoubleClick(LONG nIndex) noexcept
{
    return FireScriptEvent(m_onDoubleClick, {CComVariant(nIndex)});
}

HRESULT CDListBox::get_SelectedIndex(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = _list() ? _list()->selectedRow() : -1;
    return S_OK;
}

HRESULT CDListBox::put_SelectedIndex(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CListBoxWindow* list = _list();
        if (!list)
            return S_OK;
        {
            // Blocking the widget's signals keeps this change from also being reported as one by
            // the user, so the script gets one event. The inner block ends the blocking before the
            // handler runs.
            const QSignalBlocker quiet(list);
            list->selectRow(int(value));
        }
        OnSelectedIndexChanged(); // changed or not
        return S_OK;
    });
}

HRESULT CDListBox::get_SelectedItem(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        CListBoxWindow* list = _list();
        const int row = list ? list->selectedRow() : -1;
        CComVariant entry;
        // The row number is used directly as the position in the collection. With nothing
        // selected, the caller gets S_OK and a null object.
        if (row >= 0 && m_items && m_items->GetItem(row, &entry) == S_OK && entry.vt == VT_DISPATCH && entry.pdispVal)
            entry.pdispVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
        return S_OK;
    });
}

HRESULT CDListBox::put_SelectedItem(IDispatch* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CListBoxWindow* list = _list();
        CComPtr<IListBoxItem> item;
        if (!list || !value || FAILED(value->QueryInterface(IID_IListBoxItem, reinterpret_cast<void**>(&item.p))))
            return S_OK;
        // An item that is not in this collection gives -1 and is ignored with S_OK and no event. A
        // null value is ignored too, so it does not clear the selection.
        const int row = rowOf(item);
        if (row < 0)
            return S_OK;
        {
            const QSignalBlocker quiet(list);
            list->selectRow(row);
        }
        OnSelectedIndexChanged();
        return S_OK;
    });
}

HRESULT CDListBox::get_Items(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // There is no collection before Create or after CleanUp; the caller then gets S_FALSE and a
    // null object.
    if (!m_items)
        return S_FALSE;
    return m_items->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CDListBox::SetOnSelectedIndexChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onSelectedIndexChanged, handler);
}

HRESULT CDListBox::SetOnDoubleClick(IDispatch* handler) noexcept { return SetScriptHandler(m_onDoubleClick, handler); }
