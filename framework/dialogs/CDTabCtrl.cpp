// CDTabCtrl: see CDTabCtrl.h.
#include "CDTabCtrl.h"

#include "CDialogElement.h"
#include "CTabCtrlItem.h"

#include <TextConv.h>
#include <com/ComObject.h>

#include <algorithm>
#include <climits>

namespace {

// Keeps three lists in step by position: the tabs of the tab window, the items scripts see through
// get_items, and the page panels in m_children. A change to the item collection comes back through
// itemsAdd, itemsInsert, itemsRemove or itemsRemoveAll, which alter the tabs first and then the
// pages. A selection, whether by the user, a script or a removal, ends in OnTabChange, which shows
// the page of that index and hides the others. Create must connect to the collection before it
// builds the declared tabs, because they are added through the same callbacks.
CComPtr<ITabCtrlItem> s_itemAt(IControlItems* items, LONG index)
{
    CComPtr<ITabCtrlItem> item;
    CComVariant value;
    // A failing GetItem, or a slot without an ITabCtrlItem, gives null, and the callers test for
    // it and skip that place.
    if (items && items->GetItem(index, &value) == S_OK && value.vt == VT_DISPATCH && value.pdispVal)
        value.pdispVal->QueryInterface(IID_ITabCtrlItem, reinterpret_cast<void**>(&item.p));
    return item;
}

} // namespace

CDTabCtrl::CDTabCtrl() { m_type = CComBSTR(u"TabCtrl"); }

CDTabCtrl::~CDTabCtrl()
{
    _disconnectItems();
    delete m_tabWindow.data();
}

// CleanUp and the destructor repeat some of the same steps, so each of those steps has to tolerate
// a second run.
void CDTabCtrl::FinalRelease() { CleanUp(); }

void CDTabCtrl::_disconnectItems()
{
    // A null m_items marks the work as done, which lets CleanUp and the destructor both call this.
    if (!m_items)
        return;
    m_items->RemoveAll(); // no events
    m_itemsConnection.disconnect();
    m_items = nullptr;
}

HRESULT CDTabCtrl::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        CComPtr<IDispatch> loader;
        // The engine must have been set already: the item collection is made through its object
        // loader, and _buildDeclaredTabs and _addPage use the engine without testing it.
        if (!m_engine || m_engine->get_objectLoader(&loader) != S_OK || !loader)
            return E_FAIL;
        CComPtr<IDispatch> made = CreateThroughLoader(loader, kPaneronModule, u"Paneron.ControlItems");
        if (!made)
            return E_FAIL;
        HRESULT hr = made->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&m_items.p));
        if (FAILED(hr))
            return hr;
        hr = m_itemsConnection.connect(m_items, this);
        if (FAILED(hr)) {
            // Dropping the collection makes get_items report S_FALSE, so no script can add items
            // that would never reach this control.
            m_items = nullptr;
            return hr;
        }
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = false});
        QWidget* parentWindow = nullptr;
        if (parent) {
            m_parent = parent;
            LONG_PTR handle = 0;
            parent->get_element(&handle);
            parentWindow = CHandleTable::instance().window(std::uint32_t(handle));
        }
        m_tabWindow = new CTabWindow(parentWindow);
        m_tabWindow->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0),
                                 std::max(PackHeight(), 0));
        m_tabWindow->setEnabled(m_enabledAttr);
        m_tabWindow->setFocusPolicy(m_tabStopAttr ? Qt::StrongFocus : Qt::NoFocus);
        ApplyMessageFont(m_tabWindow);
        m_window = m_tabWindow;
        if (parentWindow)
            m_tabWindow->setVisible(m_visibleAttr);
        if (element) {
            // While this is set, itemsAdd makes no page, because _buildDeclaredTabs makes one from
            // the tab's own descriptor. Without it each declared tab would get two pages and the
            // indexes would no longer match.
            m_loading = true;
            _buildDeclaredTabs(element);
            int selected = 0;
            GetIntAttribute(element, "Selected", selected, 0);
            if (selected != 0)
                m_tabWindow->selectQuietly(selected);
            m_loading = false;
        }
        // The callbacks are set after the declared tabs and the first selection are in place, so
        // building them runs no script handler.
        m_tabWindow->onChanging = [this](int current) {
            // Starts as true because OnTabChanging leaves it alone when the handler fails or gives
            // no Boolean; the change then goes ahead.
            VARIANT_BOOL allow = VARIANT_TRUE;
            OnTabChanging(current, &allow);
            return allow != VARIANT_FALSE;
        };
        m_tabWindow->onChanged = [this](int current) { OnTabChange(current); };
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDTabCtrl::_buildDeclaredTabs(const XmlNode& element)
{
    for (XmlNode tab : element.selectNodes("TabItems/TabItem")) {
        CComBSTR text, data;
        GetStringAttribute(tab, "Text", text, "", true);
        GetStringAttribute(tab, "Data", data, "", true);
        // AddItem(text, data), as a script calls it; a failed call ends the tabs (no page without its tab)
        if (FAILED(KvAddItemWithArguments(m_items, {CComVariant(text), CComVariant(data)})))
            return;
        // every page is a flow panel filling the page area, marked as a tab page
        const std::pair<const char*, const char*> kPage[] = {
            {"Dock", "Fill"},      {"__4Tab", "1"},      {"Padding", "0"}, {"Spacing", "0"},
            {"VerticalAlign", "Top"}, {"HorizontalAlign", "Left"}, {"Name", "Fake"}};
        // The TabItem node itself becomes the page's descriptor, so these values replace any the
        // tab declared under the same names.
        for (const auto& [name, value] : kPage)
            tab.setAttribute(name, value);
        CComPtr<IDispatch> pageElement;
        if (FAILED(CDialogElement::Make(tab, &pageElement)))
            continue;
        CComVariant param(pageElement.p);
        CComPtr<IDControl> page;
        // The page is created under m_parent, not under this control, so its window is a sibling
        // of the tab window. That is why Pack works out page positions in the parent's
        // coordinates.
        if (m_engine->CreateControl(CComBSTR(u"PanelControl"), param, m_parent, &page) == S_OK && page)
            AddControl(page);
    }
}

void CDTabCtrl::_addPage(std::size_t index)
{
    CComPtr<IDControl> page;
    CComVariant none;
    if (m_engine->CreateControl(CComBSTR(u"PanelControl"), none, m_parent, &page) != S_OK || !page)
        return;
    CComPtr<IDPanel> panel;
    // A page made for a script's tab has no descriptor, so the dock, padding, spacing and
    // alignment that declared pages get as attributes are set here one by one.
    if (SUCCEEDED(page->QueryInterface(IID_IDPanel, reinterpret_cast<void**>(&panel.p)))) {
        panel->put_dock(DockFill);
        panel->put_HorizontalPadding(0);
        panel->put_VerticalPadding(0);
        panel->put_HorizontalSpacing(0);
        panel->put_VerticalSpacing(0);
        panel->put_HorizontalAlign(HorzAlignLeft);
        panel->put_VerticalAlign(VertAlignTop);
    }
    AddControl(page);
    // AddControl always appends. With pages A, B, C and a tab inserted at 1, the list is A, B, C,
    // N at this point and 2 < 4, so N moves to give A, N, B, C. For a tab added at 3, 4 < 4 is
    // false and the page stays last.
    if (index + 1 < m_children.size()) { // an inserted tab's page goes to the tab's place
        CComPtr<IDControl> moved = m_children.back();
        m_children.pop_back();
        m_children.insert(m_children.begin() + std::ptrdiff_t(index), moved);
        _rebuildChildrenCollection();
        // Page visibility goes by index, and the move has changed the indexes, so the layout runs
        // once more.
        Pack(VARIANT_TRUE);
    }
}

void CDTabCtrl::_dropPage(std::size_t index)
{
    if (index >= m_children.size())
        return;
    // The local pointer keeps the page alive after the list gives up its reference, so that it can
    // still be hidden and cleaned up.
    CComPtr<IDControl> page = m_children[index];
    m_children.erase(m_children.begin() + std::ptrdiff_t(index));
    _rebuildChildrenCollection();
    page->put_visible(VARIANT_FALSE);
    page->CleanUp();
}

void CDTabCtrl::_rebuildChildrenCollection()
{
    if (!m_childrenCollection)
        return;
    // The collection is emptied and refilled, so its order is again that of m_children after an
    // insertion or removal.
    m_childrenCollection->RemoveAll();
    for (const CComPtr<IDControl>& child : m_children) {
        CComPtr<IDispatch> dispatch;
        child->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch.p));
        CComVariant item(dispatch.p);
        m_childrenCollection->AddItem(item);
    }
}

void CDTabCtrl::_relayoutWhenAutoSized()
{
    if (m_autoHeight || m_autoWidth)
        Pack(VARIANT_TRUE);
}

void CDTabCtrl::itemsAdd(const VARIANT& params, VARIANT* item)
{
    const std::vector<CComVariant> args = KvItemArguments(params);
    // Arguments arrive last first: AddItem("Log", 7) gives args {7, "Log"}, so back() is the
    // caption and args[0] the data. With the caption alone, the data becomes an empty string. Any
    // other shape adds no tab and leaves item as it was.
    if (args.empty() || args.size() > 2 || args.back().vt != VT_BSTR || !m_tabWindow)
        return;
    const CComBSTR caption(KvBstrView(args.back().bstrVal));
    const CComVariant data = args.size() == 2 ? args[0] : CComVariant(u"");
    CComPtr<ITabCtrlItem> tab;
    if (FAILED(CTabCtrlItem::Make(caption, data, m_tabWindow->tabs(), &tab)))
        return;
    const int position = m_tabWindow->addTabQuietly(toQString(KvBstrToUtf8(caption)));
    tab->put_index(position);
    // The caller's variant is replaced by the new tab item, the kind of object s_itemAt later
    // looks for in the collection.
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = nullptr;
    tab->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
    if (!m_loading)
        _addPage(std::size_t(position));
    _relayoutWhenAutoSized();
}

void CDTabCtrl::itemsInsert(LONG index, const VARIANT& params, VARIANT* item)
{
    const std::vector<CComVariant> args = KvItemArguments(params);
    if (args.size() != 2 || args[1].vt != VT_BSTR || !m_tabWindow)
        return;
    const CComBSTR caption(KvBstrView(args[1].bstrVal));
    CComPtr<ITabCtrlItem> tab;
    if (FAILED(CTabCtrlItem::Make(caption, args[0], m_tabWindow->tabs(), &tab)))
        return;
    const int count = m_tabWindow->tabs()->count();
    // An index outside the present tabs appends instead of failing, and position then holds the
    // place the tab really got.
    const int position = index < 0 || index >= count
                             ? m_tabWindow->addTabQuietly(toQString(KvBstrToUtf8(caption)))
                             : m_tabWindow->insertTabQuietly(int(index), toQString(KvBstrToUtf8(caption)));
    // the tabs after it move up one place
    LONG stored = 0;
    m_items->GetCount(&stored);
    // This relies on the collection not holding the new item yet. With three tabs and an insertion
    // at 1, the items stored at 1 and 2 get the indexes 2 and 3, and the new one gets 1.
    for (LONG i = position; i < stored; ++i)
        if (CComPtr<ITabCtrlItem> later = s_itemAt(m_items, i))
            later->put_index(i + 1);
    tab->put_index(position);
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = nullptr;
    tab->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
    _addPage(std::size_t(position));
    _relayoutWhenAutoSized();
}

bool CDTabCtrl::itemsRemove(LONG index)
{
    if (!m_tabWindow || index < 0 || index >= m_tabWindow->tabs()->count())
        return false;
    m_tabWindow->removeTabQuietly(int(index));
    LONG stored = 0;
    m_items->GetCount(&stored);
    // The removed item is still in the collection at this point, so the loop starts one past it.
    // With three tabs and index 0 removed, the items at 1 and 2 get 0 and 1.
    for (LONG i = index + 1; i < stored; ++i) // the tabs after it move down one place
        if (CComPtr<ITabCtrlItem> later = s_itemAt(m_items, i))
            later->put_index(i - 1);
    if (CComPtr<ITabCtrlItem> removed = s_itemAt(m_items, index))
        removed->put_index(-1);
    // The page has to go before OnTabChange runs, so that the tab window's current index again
    // points at the matching page.
    _dropPage(std::size_t(index));
    OnTabChange(m_tabWindow->tabs()->currentIndex());
    return true;
}

void CDTabCtrl::itemsRemoveAll()
{
    if (!m_tabWindow)
        return;
    while (m_tabWindow->tabs()->count() > 0)
        m_tabWindow->removeTabQuietly(0);
    // Pages go from the back, so no erase shifts the others. Unlike itemsRemove, this does not
    // call OnTabChange, so the script's handler is not told.
    while (!m_children.empty())
        _dropPage(m_children.size() - 1);
}

HRESULT CDTabCtrl::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnTabChange", m_onTabChange);
        BindScriptHandler(element, "OnTabChanging", m_onTabChanging);
        return S_OK;
    });
}

HRESULT CDTabCtrl::Pack(VARIANT_BOOL bResize) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (bResize) {
            if (!m_tabWindow)
                return S_OK;
            m_tabWindow->setGeometry(std::max(m_left, 0), std::max(m_top, 0), std::max(PackWidth(), 0),
                                     std::max(PackHeight(), 0));
            const QPoint origin = m_tabWindow->pos(); // in the parent window, where the pages live
            // For a tab window at 10,20 measuring 300 by 200, the pages get the rectangle from
            // 15,45 to 303,213, which leaves the strip with the tabs free above them.
            const int left = origin.x() + 5, top = origin.y() + 25;
            const int right = origin.x() + m_tabWindow->width() - 7, bottom = origin.y() + m_tabWindow->height() - 7;
            const int current = m_tabWindow->tabs()->currentIndex();
            for (std::size_t i = 0; i < m_children.size(); ++i) {
                m_children[i]->SetRect(left, top, right, bottom);
                // Visibility is set again on every layout, so pages that were added or moved since
                // the last selection also end up shown or hidden correctly.
                m_children[i]->put_visible(int(i) == current ? VARIANT_TRUE : VARIANT_FALSE);
            }
            // SetRect only records the position; a page moves on screen in its own Pack, so this
            // must follow the loop above.
            for (const CComPtr<IDControl>& page : m_children)
                page->Pack(bResize);
            return S_OK;
        }
        long long widest = 0, tallest = 0;
        for (const CComPtr<IDControl>& page : m_children) {
            page->Pack(bResize);
            tagEDockStyle dock = DockNone;
            page->get_dock(&dock);
            // The docked size is settled before the width and height are read, since they are what
            // the measurement uses.
            InheritDockedSize(page, dock);
            int w = 0, h = 0;
            page->get_width(&w);
            page->get_height(&h);
            widest = std::max<long long>(widest, w);
            tallest = std::max<long long>(tallest, h);
        }
        // A largest page of 200 by 120 needs 210 by 150, and a control without pages needs 10 by
        // 30. The sums are made in long long so that adding the margin to a huge page cannot
        // overflow; a need above INT_MAX counts as 0 and the present size stays.
        const long long needWidth = widest > 0 ? widest + 10 : 10;
        const long long needHeight = tallest > 0 ? tallest + 30 : 30;
        m_width = std::max<long long>(m_width, needWidth > INT_MAX ? 0 : needWidth);
        m_height = std::max<long long>(m_height, needHeight > INT_MAX ? 0 : needHeight);
        return S_OK;
    });
}

HRESULT CDTabCtrl::AddControl(IDControl* child) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!child)
            return E_POINTER;
        CComPtr<IDPanel> panel;
        if (SUCCEEDED(child->QueryInterface(IID_IDPanel, reinterpret_cast<void**>(&panel.p))) && panel) {
            // This makes the page raise itself in each of its layouts. Page and tab window share a
            // parent, so the page could otherwise lie hidden behind the tab window.
            panel->DisableZOrder(VARIANT_TRUE);
            InheritDockedSize(child, DockFill);
        }
        const HRESULT hr = IDControlImpl<IDTabCtrl>::AddControl(child);
        if (FAILED(hr))
            return hr;
        // Measuring first lets this control grow to fit the new page before the pages are given
        // their rectangle.
        Pack(VARIANT_FALSE);
        return Pack(VARIANT_TRUE);
    });
}

HRESULT CDTabCtrl::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        _disconnectItems();
        // The destructor deletes through the same member, which relies on the holder turning null
        // once the widget is gone. The other methods test m_tabWindow and do nothing after this.
        delete m_tabWindow.data();
        m_onTabChange = nullptr;
        m_onTabChanging = nullptr;
        return IDControlImpl<IDTabCtrl>::CleanUp();
    });
}

HRESULT CDTabCtrl::get_items(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // There is no collection before Create succeeds or after CleanUp; the caller then gets a null
    // pointer with S_FALSE, which SUCCEEDED accepts, so the pointer must be tested.
    if (!m_items)
        return S_FALSE;
    return m_items->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT CDTabCtrl::OnTabChange(LONG nIndex) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The pages are switched before the handler runs, so the script already finds the new page
        // visible. An index without a page hides them all.
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->put_visible(LONG(i) == nIndex ? VARIANT_TRUE : VARIANT_FALSE);
        if (!m_onTabChange)
            return S_OK;
        return FireScriptEvent(m_onTabChange, {CComVariant(nIndex)});
    });
}

HRESULT CDTabCtrl::SetOnTabChange(IDispatch* handler) noexcept { return SetScriptHandler(m_onTabChange, handler); }

HRESULT CDTabCtrl::OnTabChanging(LONG nIndex, VARIANT_BOOL* allow) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_onTabChanging) {
            if (allow)
                *allow = VARIANT_TRUE;
            return S_FALSE;
        }
        CComVariant answer;
        const HRESULT hr = FireScriptEvent(m_onTabChanging, {CComVariant(nIndex)}, &answer);
        // Only a real Boolean counts as an answer: a handler that returns the number 0 does not
        // block the change. In that case allow is not written, so callers must give it a value
        // beforehand.
        if (allow && hr == S_OK && answer.vt == VT_BOOL)
            *allow = answer.boolVal;
        return hr;
    });
}

HRESULT CDTabCtrl::SetOnTabChanging(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onTabChanging, handler);
}

HRESULT CDTabCtrl::get_selected(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_tabWindow ? m_tabWindow->tabs()->currentIndex() : -1;
    return S_OK;
}

HRESULT CDTabCtrl::put_selected(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_tabWindow)
            m_tabWindow->selectQuietly(int(value));
        // OnTabChange is called unconditionally, so choosing the tab that is already current runs
        // the script's handler again. Ctrl+Tab in a panel also comes through here.
        OnTabChange(value);
        return S_OK;
    });
}
