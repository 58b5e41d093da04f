// CDListView: see CDListView.h.
#include "CDListView.h"

#include "FennickControlSupport.h"

#include <framework/controls-simple/SimpleControlSupport.h>
#include <shared/ControlItemsConnection.h>

#include <TextConv.h>
#include <gdi/CDC.h>

#include <filesystem>

namespace {

// Keeps the items of a scripted list view in step with the window that shows them. Scripts and the
// descriptor add items through the m_items collection, which calls OnAddItem, OnInsert,
// OnRemoveItem and OnRemoveAll; these change m_entries inside the list model's own insert and
// remove calls. The window asks back by row for a tile or picture, and its clicks and check
// changes return as script events. Row numbers are positions in m_entries. Items can be made only
// while the window exists, so Create adds the declared ones last.
bool s_isString(const CComVariant& value) { return value.vt == VT_BSTR; }

// Reads bstrVal without looking at the type, so callers test with s_isString first.
CComBSTR s_string(const CComVariant& value) { return CComBSTR(KvBstrView(value.bstrVal)); }

CComPtr<IDImage> s_imageOf(IUnknown* object)
{
    // Stays null for a null object and for one that does not offer IDImage.
    CComPtr<IDImage> image;
    if (object)
        object->QueryInterface(IID_IDImage, reinterpret_cast<void**>(&image.p));
    return image;
}

bool s_fileExists(const CComBSTR& path)
{
    // With an error code, exists answers false for a path it cannot look at instead of throwing.
    std::error_code error;
    return path.Length() != 0 && std::filesystem::exists(KvBstrToUtf8(path), error);
}

} // namespace

CDListView::CDListView() { m_type = CComBSTR(u"ListView"); }

CDListView::~CDListView()
{
    // The collection is closed while the list is still there, because the sink functions work on
    // the list's model.
    m_items.Close(false);
    delete m_list.data();
}

// ATL calls this after the last release but before the destructor, so virtual calls made by
// CleanUp still reach this class.
void CDListView::FinalRelease() { CleanUp(); }

HRESULT CDListView::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        // A collection that cannot be opened ends Create before a window is made.
        HRESULT hr = m_items.Open(m_engine, *this);
        if (FAILED(hr))
            return hr;
        const XmlNode element = KvDescriptorNode(descriptor);
        bool checkBoxes = false;
        CComBSTR style(u"Icon");
        if (element) {
            ReadDescriptor(element);
            GetBoolAttribute(element, "Checked", checkBoxes, false);
            GetStringAttribute(element, "Style", style, "Icon", true);
            int across = 0, down = 0;
            GetIntAttribute(element, "VisibleItemsX", across, 0);
            GetIntAttribute(element, "VisibleItemsY", down, 0);
            m_visibleItemsX = across;
            m_visibleItemsY = down;
            ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});
        } else {
            // 0 means no number was given: get_width then counts the entries and get_height takes
            // one row.
            m_visibleItemsX = m_visibleItemsY = 0;
        }
        // Case does not matter for "icon"; every other word gives the report style.
        m_style = CString(KvBstrToUtf8(style).c_str()).CompareNoCase("icon") == 0 ? ListViewIcon : ListViewReport;
        m_parent = parent;
        m_list = new DHListView(*this, KvSimple::parentWindowOf(parent)); // owned through m_list
        KvSimple::applyCommonBits(m_list, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  true, m_tabStopAttr);
        m_list->setIconLayout(m_style == ListViewIcon);
        m_list->setCheckBoxMode(checkBoxes);
        m_list->onListViewClick = [this](int row) { OnListViewClick(row); };
        m_list->onCheckStateChanged = [this](int row) { OnCheckStateChanged(row); };
        m_list->onDoubleClick = [this](int row) { OnDoubleClick(row); };
        ApplyMessageFont(m_list);
        m_window = m_list;
        // Needs m_list, since _makeItem refuses to work without it, and the style and check box
        // mode are settled by now.
        if (element)
            _addDeclaredItems(element);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

void CDListView::_addDeclaredItems(const XmlNode& element)
{
    for (const XmlNode& node : element.selectNodes("ListViewItems/Item")) {
        CComBSTR caption, tooltip, image, data;
        GetStringAttribute(node, "Caption", caption, "", true);
        // An empty Caption counts as missing and lets Text take its place; Hint and ToolTip work
        // the same way below.
        if (caption.Length() == 0)
            GetStringAttribute(node, "Text", caption, "", true);
        GetStringAttribute(node, "Hint", tooltip, "", true);
        if (tooltip.Length() == 0)
            GetStringAttribute(node, "ToolTip", tooltip, "", true);
        GetStringAttribute(node, "Image", image, "", true);
        GetStringAttribute(node, "Data", data, "", true);
        // Goes through the collection instead of calling _makeItem, so that the collection holds
        // the item too. The four strings arrive in OnAddItem, the image as a reference still to be
        // resolved.
        KvAddItemWithArguments(
            m_items.items(), {CComVariant(caption), CComVariant(tooltip), CComVariant(image), CComVariant(data)});
    }
}

// ---- items

bool CDListView::_makeItem(const CComBSTR& caption, const CComBSTR& tooltip, CComPtr<IDImage> image,
                           const VARIANT& data, LONG position, VARIANT* out)
{
    CComPtr<IListViewItem> ref;
    CListViewItem* item = nullptr;
    // On failure neither the entries nor the caller's variant have been touched.
    if (!m_list || FAILED(CListViewItem::Make(caption, tooltip, image, data, LONG(m_entries.size()), m_list, ref,
                                              &item)))
        return false;
    if (image)
        _useItemSize(image);
    // The entry goes in at the row the model hands back, not at position, which is -1 for an added
    // item. Inserting inside the callback keeps the model's rows and m_entries equal.
    m_list->listModel()->insertRow(int(position), [&](int row) {
        m_entries.insert(m_entries.begin() + row, CEntry{ref, item});
    });
    // Frees what the variant held before it is overwritten. The pointer is set to null first, so a
    // failed query leaves an empty object and not a stray address.
    VariantClear(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = nullptr;
    ref->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out->pdispVal));
    return true;
}

void CDListView::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // None to four parameters are accepted, and missing ones count as empty. A refused list
    // returns without an item and leaves the caller's variant as it was.
    if (params.size() > 4)
        return;
    const CComVariant none;
    const CComVariant& caption = params.size() > 0 ? params[0] : none;
    const CComVariant& tooltip = params.size() > 1 ? params[1] : none;
    const CComVariant& image = params.size() > 2 ? params[2] : none;
    const CComVariant& data = params.size() > 3 ? params[3] : none;
    if ((params.size() > 0 && !s_isString(caption)) || (params.size() > 1 && !s_isString(tooltip)))
        return;
    CComPtr<IDImage> picture;
    if (params.size() > 2) {
        // A string that resolves to no image still makes an item, only without a picture. Any
        // other value has to be an object offering IDImage, so an empty variant passed as the
        // third parameter refuses the item, while leaving the parameter out does not.
        if (s_isString(image))
            picture = _resolveImage(s_string(image));
        else if (image.vt == VT_DISPATCH && image.pdispVal)
            picture = s_imageOf(image.pdispVal);
        if (!s_isString(image) && !picture)
            return; // neither an image reference nor an image
    }
    const CComBSTR captionText = params.size() > 0 ? s_string(caption) : CComBSTR(u"");
    const CComBSTR tooltipText = params.size() > 1 ? s_string(tooltip) : CComBSTR(u"");
    _makeItem(captionText, tooltipText, picture, data, -1, item);
}

void CDListView::OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item)
{
    // Stricter than OnAddItem: exactly four parameters, all strings, the data included.
    if (params.size() != 4)
        return;
    for (const CComVariant& value : params)
        if (!s_isString(value))
            return;
    _makeItem(s_string(params[0]), s_string(params[1]), _resolveImage(s_string(params[2])), params[3], index, item);
}

bool CDListView::OnRemoveItem(LONG index)
{
    // The entry is erased within the model's removal, so the window does not see a row count that
    // differs from m_entries.
    if (m_list)
        m_list->listModel()->removeRow(int(index), [&] { m_entries.erase(m_entries.begin() + index); });
    return true;
}

void CDListView::OnRemoveAll()
{
    if (m_list)
        m_list->listModel()->removeAll([&] { m_entries.clear(); });
    else
        m_entries.clear();
}

CComPtr<IDImage> CDListView::_resolveImage(const CComBSTR& reference)
{
    CComPtr<IDImage> image;
    // The engine is needed for both ways of finding an image, by file and by control name.
    if (!m_engine)
        return image;
    CComBSTR resources;
    KvFennick::resolveResourcePath(m_engine, KvBstrView(reference), &resources);
    // A file found under the resources wins; otherwise the reference is tried as a path as it
    // stands.
    const CComBSTR& path = s_fileExists(resources) ? resources : reference;
    if (s_fileExists(path)) {
        CComPtr<IDControl> made;
        CComVariant none;
        // The file is loaded by a new Image control with this list as its parent. Only a plain
        // S_OK counts, not other success codes.
        if (m_engine->CreateControl(CComBSTR(u"Image"), none, this, &made) == S_OK && made)
            if ((image = s_imageOf(made)))
                image->put_Src(path);
    }
    // A control's name is tried only when no file gave an image, so a file wins over a control of
    // the same name.
    if (!image && reference.Length() != 0) {
        CComPtr<IDControl> named;
        if (m_engine->GetControl(reference, &named) == S_OK && named)
            image = s_imageOf(named);
    }
    return image;
}

void CDListView::_useItemSize(IDImage* image)
{
    // The first image alone sets the icon size for the whole list; later ones of another size
    // leave it. A null image does not use up this chance.
    if (!m_isFirstImage || !image || !m_list)
        return;
    LONG width = 0, height = 0;
    image->get_ImageWidth(&width);
    image->get_ImageHeight(&height);
    // One negative side replaces both: -1 by 48 becomes 32 by 32. Zero is taken as it is.
    if (width < 0 || height < 0)
        width = height = 32;
    m_list->setIconSize(QSize(int(width), int(height)));
    m_isFirstImage = false;
}

// ---- the tiles

CListViewTile CDListView::TileAt(int row) const
{
    // A row outside the entries gives an empty tile, so the window may ask for a row that is
    // already gone.
    if (row < 0 || std::size_t(row) >= m_entries.size())
        return CListViewTile();
    return m_entries[std::size_t(row)].item->tile();
}

void CDListView::DrawImage(int row, QPainter& painter, const QPoint& at) const
{
    if (row < 0 || std::size_t(row) >= m_entries.size())
        return;
    if (IDImage* image = m_entries[std::size_t(row)].item->image()) {
        // Images draw through a script interface that takes a device context, so the painter is
        // wrapped in one; the token has to last until DrawEx returns.
        CDC dc(painter);
        const KvSimple::DeviceContextToken token(dc);
        image->DrawEx(token.token(), at.x(), at.y());
    }
}

void CDListView::SetTileChecked(int row, bool checked)
{
    if (row >= 0 && std::size_t(row) < m_entries.size())
        m_entries[std::size_t(row)].item->setCheckedQuietly(checked);
}

void CDListView::CheckOnly(int row)
{
    // Leaves at most one check set. With -1 no row matches and all checks are cleared.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].item->setCheckedQuietly(int(i) == row);
}

// ---- members

HRESULT CDListView::get_Items(IDispatch** out) noexcept { return m_items.GetDispatch(out); }

HRESULT CDListView::get_Selection(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_list ? m_list->selectedItem() : -1;
    return S_OK;
}

HRESULT CDListView::put_Selection(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // With three entries -1 to 2 are accepted; -2 and 3 change nothing and fire nothing.
        if (!m_list || value < -1 || value >= LONG(m_entries.size()))
            return S_OK; // no such item: the selection and the checks stay
        // The old selection and all checks go first, so -1 simply ends here with nothing selected.
        m_list->setSelectedItem(-1);
        CheckOnly(-1);
        if (value >= 0) {
            SetTileChecked(int(value), true);
            m_list->setSelectedItem(int(value));
            m_list->selectNatively(int(value));
        }
        m_list->redrawItems();
        // A selection made by a script fires the click event as well, with -1 when it was cleared.
        OnListViewClick(value);
        m_list->update();
        return S_OK;
    });
}

HRESULT CDListView::get_Style(tagEListViewStyle* out) noexcept
{
    return s_value(out, m_style);
}

HRESULT CDListView::put_Style(tagEListViewStyle value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_style = value;
        if (m_list)
            m_list->setIconLayout(value == ListViewIcon);
        return S_OK;
    });
}

HRESULT CDListView::get_VisibleItemsX(LONG* out) noexcept { return s_value(out, m_visibleItemsX); }

HRESULT CDListView::put_VisibleItemsX(LONG value) noexcept
{
    // Negative counts become 0, which stands for no number given.
    m_visibleItemsX = std::max<LONG>(value, 0);
    return S_OK;
}

HRESULT CDListView::get_VisibleItemsY(LONG* out) noexcept { return s_value(out, m_visibleItemsY); }

HRESULT CDListView::put_VisibleItemsY(LONG value) noexcept
{
    m_visibleItemsY = std::max<LONG>(value, 0);
    return S_OK;
}

HRESULT CDListView::get_width(int* out) noexcept
{
    if (m_autoWidth && m_list) {
        const int itemWidth = m_list->itemSize().width();
        // Without a number all entries stand side by side, and an empty list keeps room for one.
        // Four entries with items 75 wide give 4 * 74 + 2 = 298.
        const LONG across = m_visibleItemsX < 1 ? std::max<LONG>(LONG(m_entries.size()), 1) : m_visibleItemsX;
        m_width = int(across) * (itemWidth - 1) + 2;
    }
    return IDControlImpl::get_width(out);
}

HRESULT CDListView::get_height(int* out) noexcept
{
    if (m_autoHeight && m_list)
        m_height = m_list->itemSize().height() * int(std::max<LONG>(m_visibleItemsY, 1)) + 14;
    return IDControlImpl::get_height(out);
}

// ---- events

HRESULT CDListView::OnListViewClick(LONG nIndex) noexcept
{
    return KvComCall([&]() -> HRESULT { return FireScriptEvent(m_onListViewClick, {CComVariant(int(nIndex))}); });
}

HRESULT CDListView::OnCheckStateChanged(LONG nIndex) noexcept
{
    return KvComCall([&]() -> HRESULT { return FireScriptEvent(m_onCheckStateChanged, {CComVariant(int(nIndex))}); });
}

HRESULT CDListView::OnDoubleClick(LONG nIndex) noexcept
{
    return KvComCall([&]() -> HRESULT { return FireScriptEvent(m_onDoubleClick, {CComVariant(int(nIndex))}); });
}

HRESULT CDListView::SetOnListViewClick(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onListViewClick, handler);
}

HRESULT CDListView::SetOnCheckStateChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onCheckStateChanged, handler);
}

HRESULT CDListView::SetOnDoubleClick(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onDoubleClick, handler);
}

HRESULT CDListView::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Create leaves this call to its caller, unlike CDLink, which binds its handler itself.
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnListViewClick", m_onListViewClick);
        BindScriptHandler(element, "OnCheckStateChanged", m_onCheckStateChanged);
        BindScriptHandler(element, "OnDoubleClick", m_onDoubleClick);
        return S_OK;
    });
}

HRESULT CDListView::UpdateTheme() noexcept
{
    if (m_list) // the tiles read the kit's colours as they paint
        m_list->redrawItems();
    return IDControlImpl::UpdateTheme();
}

HRESULT CDListView::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_items.Close(true);
        // The items were made with a pointer to the list, so they are let go before the list is
        // deleted.
        m_entries.clear();
        delete m_list.data();
        // From here on the members that test m_list do nothing or answer their defaults, such as
        // -1 for the selection.
        m_list = nullptr;
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}
