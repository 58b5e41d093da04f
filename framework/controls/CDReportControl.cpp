// CDReportControl: see CDReportControl.h.
#include "CDReportControl.h"

#include "CReportControlColumn.h"
#include "CReportControlRow.h"

#include <framework/controls-simple/SimpleControlSupport.h>
#include <shared/ControlItemsConnection.h>
#include <shared/OmnivellPaths.h>

#include <TextConv.h>

#include <QIcon>

namespace {

// The fallback size: get_width and get_height write it into the control when that side sizes
// itself or has no usable value.
constexpr int kDefaultWidth = 250, kDefaultHeight = 100;

// The icon file below the root path, or empty (missing, not a file, or outside the root).
std::string s_iconPath(IDEngine* engine, const std::string& src)
{
    CComBSTR root;
    if (!engine || engine->GetRootPath(&root) != S_OK || !root)
        return std::string();
    // The root and the joined path both go through CanonicalizePath before they are compared, so
    // the prefix test looks at where src really ends up, not at how it was spelled.
    const std::string base = CanonicalizePath(KvBstrToUtf8(root));
    std::string path = base;
    if (!AppendPath(path, src))
        return std::string();
    path = CanonicalizePath(path);
    return IsPathPrefix(base, path) && IsRegularFile(path) ? path : std::string();
}

} // namespace

CDReportControl::CDReportControl() = default;

// The collections are closed before the window goes, as in CleanUp. After FinalRelease this finds
// m_report already null, and delete on null does nothing; the QPointer also reads null if the
// parent window has deleted the report first.
CDReportControl::~CDReportControl()
{
    m_columns.Close(false);
    m_rows.Close(false);
    delete m_report.data();
}

void CDReportControl::FinalRelease() { CleanUp(); }

// Opens both collections before any window exists, so a failure can return with nothing to undo
// but the collections. The descriptor's sizes are read next because the window is placed with
// them, and declared columns and rows come last because their sinks need the window.
HRESULT CDReportControl::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        HRESULT hr = m_columns.Open(m_engine, m_columnsSink);
        // The rows are opened only once the columns are, so hr holds the first error and one test
        // below serves both.
        if (SUCCEEDED(hr))
            hr = m_rows.Open(m_engine, m_rowsSink);
        if (FAILED(hr)) {
            m_columns.Close(false);
            m_rows.Close(false);
            return hr;
        }
        const XmlNode element = KvDescriptorNode(descriptor);
        // Without a descriptor element the control still gets its window, just with no attributes,
        // icons or declared content.
        if (element)
            ReadDescriptor(element);
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});
        m_parent = parent;
        m_report = new DHReportControl(KvSimple::parentWindowOf(parent)); // owned through m_report
        KvSimple::applyCommonBits(m_report, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr,
                                  true, m_tabStopAttr);
        // The callbacks hold a bare this. That holds up because CleanUp and the destructor delete
        // the window before the control is gone.
        m_report->onSelectionChanged = [this] { OnSelectionChanged(); };
        m_report->onItemStateChanged = [this](int row, int index) { OnItemStateChanged(row, index); };
        m_report->onItemClick = [this](int row, int index) { OnItemClick(row, index); };
        m_report->onItemDoubleClick = [this](int row, int index) { OnItemDoubleClick(row, index); };
        ApplyMessageFont(m_report);
        m_window = m_report;
        // m_report must be set by now: the sinks make no column and no row while it is null.
        if (element) {
            _loadIcons(element);
            _addDeclaredColumnsAndRows(element);
        }
        // The add handlers do not call this themselves, so one pass here covers all declared
        // columns and rows.
        m_report->PopulateKeepingSelection();
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

// Builds the icon list in document order, but an entry that is skipped leaves no gap. With three
// Icon nodes whose second file is missing, the third icon lands at index 1, not 2.
void CDReportControl::_loadIcons(const XmlNode& element)
{
    std::vector<QIcon> icons;
    for (const XmlNode& node : element.selectNodes("ImageList/Icon")) {
        CComBSTR src;
        GetStringAttribute(node, "Src", src, "", true);
        if (src.Length() < 4)
            continue; // too short to name an icon file
        const std::string path = s_iconPath(m_engine, KvBstrToUtf8(src));
        const QIcon icon(toQString(path));
        // Only a pixmap of at most 16 by 16 is kept from the file, whatever other sizes it holds.
        if (!path.empty() && !icon.isNull())
            icons.push_back(QIcon(icon.pixmap(16, 16)));
    }
    m_report->SetIcons(std::move(icons));
}

// Adds declared content through the same collection call a script uses, so it passes the sinks'
// argument checks like any other item. Columns are added first, then each row followed by its
// cells.
void CDReportControl::_addDeclaredColumnsAndRows(const XmlNode& element)
{
    for (const XmlNode& node : element.selectNodes("Columns/Column")) {
        CComBSTR caption;
        int width = 50;
        GetStringAttribute(node, "Text", caption, "", true);
        GetIntAttribute(node, "Width", width, 50);
        // Only caption and width are passed, so the sink leaves resizable and sortable false: a
        // declared column auto-sizes and is not sortable.
        KvAddItemWithArguments(m_columns.items(), {CComVariant(caption), CComVariant(width)});
    }
    for (const XmlNode& node : element.selectNodes("Rows/Row")) {
        CComVariant added;
        // The call can succeed without a row, since the sink leaves the variant alone when it
        // cannot make one. Hence the type and the pointer are tested too; such a row is skipped
        // and the next one goes on.
        if (FAILED(KvAddItemWithArguments(m_rows.items(), {}, &added)) || added.vt != VT_DISPATCH ||
            !added.pdispVal)
            continue;
        CComPtr<IReportControlRow> row;
        CComPtr<IDispatch> cellsDispatch;
        CComPtr<IControlItems> cells;
        // The cells are added to the row's own collection, which is reached through the new row
        // object. A row whose collection cannot be had stays in the grid without cells.
        if (FAILED(added.pdispVal->QueryInterface(IID_IReportControlRow, reinterpret_cast<void**>(&row.p))) ||
            row->get_Items(&cellsDispatch) != S_OK ||
            FAILED(cellsDispatch->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&cells.p))))
            continue;
        for (const XmlNode& item : node.selectNodes("Item")) {
            CComBSTR caption;
            bool check = false, link = false;
            GetStringAttribute(item, "Text", caption, "", true);
            GetBoolAttribute(item, "Check", check, false);
            GetBoolAttribute(item, "Link", link, false);
            KvAddItemWithArguments(cells, {CComVariant(caption), CComVariant(check), CComVariant(link)});
        }
    }
}

// The getters are called for their side effect: they write the default into m_width and m_height
// where needed. The value in size is dropped, and Pack must come after them to see the updated
// sides.
void CDReportControl::_refit()
{
    int size = 0;
    get_height(&size);
    get_width(&size);
    if (m_autoWidth || m_autoHeight)
        Pack(VARIANT_TRUE);
}

// ---- the columns

void CDReportControl::CColumnsSink::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // Takes one to four arguments: the caption as a string, the width as VT_I4, then resizable and
    // sortable as VT_BOOL. {"Name", 80, true} makes a resizable column that is not sortable, while
    // {"Name", "80"} is refused because the width is a string. When refused, item stays untouched.
    CReportControlColumn::CSettings settings;
    const bool isValid = [&] {
        if (params.empty() || params.size() > 4 || params[0].vt != VT_BSTR)
            return false;
        if (params.size() > 1 && params[1].vt != VT_I4)
            return false;
        for (std::size_t i = 2; i < params.size(); ++i)
            if (params[i].vt != VT_BOOL)
                return false;
        return true;
    }();
    DHReportControl* report = m_owner.m_report;
    if (isValid && report) {
        settings.caption = CComBSTR(KvBstrView(params[0].bstrVal));
        // Without a second argument the width keeps the default of CSettings.
        if (params.size() > 1)
            settings.width = int(params[1].lVal);
        settings.isResizable = params.size() > 2 && params[2].boolVal != VARIANT_FALSE;
        settings.isSortable = params.size() > 3 && params[3].boolVal != VARIANT_FALSE;
        // Read before the kit column is added, so the count is the new column's own position: 0
        // for the first, 2 for the third.
        settings.position = report->GetColumns()->GetCount();
        CComPtr<IReportControlColumn> column;
        // The script object is made first; if that fails, no kit column appears without an object
        // to stand for it.
        if (SUCCEEDED(CReportControlColumn::Make(settings, column))) {
            report->AddColumn(std::make_unique<CXTPReportColumn>(settings.position,
                                                                 CString(KvBstrToUtf8(settings.caption).c_str()),
                                                                 settings.width, !settings.isResizable, -1,
                                                                 settings.isSortable));
            // Whatever the variant held is released first. The pointer is null before
            // QueryInterface fills it, and the reference gained there passes to the caller through
            // item.
            VariantClear(item);
            item->vt = VT_DISPATCH;
            item->pdispVal = nullptr;
            column->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
        }
    }
    m_owner._refit();
}

// The collection's index is used directly as the kit's column index, and the grid is populated
// again so that the column's cells disappear.
bool CDReportControl::CColumnsSink::OnRemoveItem(LONG index)
{
    if (DHReportControl* report = m_owner.m_report) {
        report->GetColumns()->Remove(int(index));
        report->PopulateKeepingSelection();
    }
    return true;
}

void CDReportControl::CColumnsSink::OnRemoveAll()
{
    if (DHReportControl* report = m_owner.m_report) {
        report->GetColumns()->Clear();
        report->PopulateKeepingSelection();
    }
}

// ---- the rows

void CDReportControl::CRowsSink::OnAddItem(const std::vector<CComVariant>&, VARIANT* item)
{
    // The arguments are ignored: a row starts without cells and gets them through its own
    // collection. The report is handed to Make, so nothing is added to it here.
    CComPtr<IReportControlRow> row;
    if (m_owner.m_report && SUCCEEDED(CReportControlRow::Make(m_owner.m_engine, m_owner.m_report, row))) {
        VariantClear(item);
        item->vt = VT_DISPATCH;
        item->pdispVal = nullptr;
        row->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item->pdispVal));
    }
    m_owner._refit();
}

bool CDReportControl::CRowsSink::OnRemoveItem(LONG index)
{
    DHReportControl* report = m_owner.m_report;
    // The record is found through the row object, not by index, because sorting can leave the
    // records in another order than the collection. This needs the row to be still in the
    // collection while the event runs.
    const CComPtr<IReportControlRow> row = m_owner.m_rows.ItemAt<IReportControlRow>(index);
    if (report && row)
        if (CDHReportRecord* record = CReportControlRow::of(row)->record()) {
            report->GetRecords()->RemoveAt(record->GetIndex());
            report->PopulateKeepingSelection();
        }
    return true;
}

void CDReportControl::CRowsSink::OnRemoveAll()
{
    if (DHReportControl* report = m_owner.m_report) {
        report->GetRecords()->RemoveAll();
        report->PopulateKeepingSelection();
    }
}

// ---- members

HRESULT CDReportControl::get_Columns(IDispatch** out) noexcept { return m_columns.GetDispatch(out); }

HRESULT CDReportControl::get_Rows(IDispatch** out) noexcept { return m_rows.GetDispatch(out); }

// Replaces the stored width before the base class reports it, so later sizing sees the same value.
// A fixed width of 400 is kept, while 0 or an automatic width becomes 250. Without a window the
// stored value is returned as it is.
HRESULT CDReportControl::get_width(int* out) noexcept
{
    if (m_report && (m_autoWidth || m_width < 1))
        m_width = kDefaultWidth;
    return IDControlImpl::get_width(out);
}

// Works like get_width for the other side: an automatic height, or one below 1, becomes 100.
HRESULT CDReportControl::get_height(int* out) noexcept
{
    if (m_report && (m_autoHeight || m_height < 1))
        m_height = kDefaultHeight;
    return IDControlImpl::get_height(out);
}

// ---- events

HRESULT CDReportControl::OnSelectionChanged() noexcept
{
    return KvComCall([&]() -> HRESULT { return FireScriptEvent(m_onSelectionChanged, {}); });
}

HRESULT CDReportControl::OnItemStateChanged(LONG row, LONG Index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return FireScriptEvent(m_onItemStateChanged, {CComVariant(int(row)), CComVariant(int(Index))});
    });
}

HRESULT CDReportControl::OnItemClick(LONG row, LONG Index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return FireScriptEvent(m_onItemClick, {CComVariant(int(row)), CComVariant(int(Index))});
    });
}

HRESULT CDReportControl::OnItemDoubleClick(LONG row, LONG Index) noexcept
{
    return KvComCall([&]() -> HRESULT {
        return FireScriptEvent(m_onItemDoubleClick, {CComVariant(int(row)), CComVariant(int(Index))});
    });
}

HRESULT CDReportControl::SetOnSelectionChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onSelectionChanged, handler);
}

HRESULT CDReportControl::SetOnItemStateChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onItemStateChanged, handler);
}

HRESULT CDReportControl::SetOnItemClick(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onItemClick, handler);
}

HRESULT CDReportControl::SetOnItemDoubleClick(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onItemDoubleClick, handler);
}

// Fills the same four handler fields that the SetOn... methods write, taking them from the
// descriptor's attributes of the same names.
HRESULT CDReportControl::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnSelectionChanged", m_onSelectionChanged);
        BindScriptHandler(element, "OnItemStateChanged", m_onItemStateChanged);
        BindScriptHandler(element, "OnItemClick", m_onItemClick);
        BindScriptHandler(element, "OnItemDoubleClick", m_onItemDoubleClick);
        return S_OK;
    });
}

// May run more than once, from a caller and again from FinalRelease: with m_report null the window
// steps do nothing. The window is deleted only after both collections are closed.
HRESULT CDReportControl::CleanUp() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (m_report)
            m_report->SetIcons({});
        // the rows go first: each row's cells reach into the report's records
        m_rows.Close(true);
        m_columns.Close(true);
        delete m_report.data();
        m_report = nullptr;
        const HRESULT hr = IDControlImpl::CleanUp();
        m_parent = nullptr; // not counted: the parent may go once it is cleaned up
        return hr;
    });
}
