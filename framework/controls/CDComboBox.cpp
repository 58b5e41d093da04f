// CDComboBox: see CDComboBox.h.
#include "CDComboBox.h"

#include "CComboBoxItem.h"

#include <framework/controls-simple/ItemScriptCall.h>
#include <framework/controls-simple/SimpleControlSupport.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace {

constexpr UINT kSelChange = 1;     // CBN_SELCHANGE
constexpr UINT kEditChange = 5;    // CBN_EDITCHANGE
constexpr UINT kDropDown = 7;      // CBN_DROPDOWN
constexpr UINT kCloseUp = 8;       // CBN_CLOSEUP
constexpr std::uint32_t kVScroll = 0x00200000;   // WS_VSCROLL
constexpr std::uint32_t kAutoHScroll = 0x0040;   // CBS_AUTOHSCROLL
constexpr std::uint32_t kStyleDropDown = 0x0002; // CBS_DROPDOWN
constexpr std::uint32_t kStyleDropDownList = 0x0003; // CBS_DROPDOWNLIST
constexpr std::uint32_t kStyleSort = 0x0100;     // CBS_SORT
constexpr int kEdge = 2;                         // SM_CXEDGE

// The key is always wrapped as the same type, so that comparing variants, as findData and
// get_SelectedItem do, compares equal types.
QVariant s_keyData(const CComboBoxItem& item) { return QVariant::fromValue<qulonglong>(item.key()); }

} // namespace

// The combo window: reports its list opening and closing as its control's
// notifications.
class CDComboBox::CWindow : public QComboBox {
public:
    CWindow(QWidget* parent, CDComboBox& owner) : QComboBox(parent), m_owner(owner) {}

    void showPopup() override
    {
        // The owner hears of the opening before the list is shown, so entries a handler adds are
        // already there when it appears.
        m_owner._notify(kDropDown);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Here the order is reversed: the list is closed first, then the owner is told.
        QComboBox::hidePopup();
        m_owner._notify(kCloseUp);
    }

private:
    CDComboBox& m_owner; // owns this window
};

CDComboBox::CDComboBox() { m_type = CComBSTR(u"ComboBox"); }

CDComboBox::~CDComboBox()
{
    // The window holds a plain reference to this object and reports to it, so it is destroyed
    // here, while the members its notifications use still exist.
    m_items.Close(false);
    m_comboWindow.reset();
}

// Null before Create and after CleanUp, so callers test the result before using it.
QComboBox* CDComboBox::combo() const { return m_comboWindow ? m_comboWindow->as<QComboBox>() : nullptr; }

// The window's signals take the same path as an outside command, so OnCommand is the one place
// that updates the selection and raises events.
void CDComboBox::_notify(UINT code)
{
    VARIANT_BOOL handled = VARIANT_FALSE;
    OnCommand(code, &handled);
}

std::string CDComboBox::_windowText() const
{
    QComboBox* box = combo();
    return box ? fromQString(box->currentText()) : std::string();
}

void CDComboBox::_setWindowText(const std::string& text)
{
    // A list-only box shows the text of its selected entry, so text set from outside is ignored
    // there.
    if (QComboBox* box = combo(); box && box->isEditable())
        box->setEditText(toQString(text));
}

HRESULT CDComboBox::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        // The collection opens first because ParseItems fills it below; if it fails, Create
        // returns before any window is made.
        const HRESULT opened = m_items.Open(m_engine, *this);
        if (FAILED(opened))
            return opened;
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element)
            ReadDescriptor(element);
        CComBSTR style;
        GetStringAttribute(element, "DropDownStyle", style, "DropDownList", true);
        // Only "DropDown", in any letter case, gives an editable box; every other value falls back
        // to the list-only style.
        m_dropDownStyle =
            CString(KvBstrToUtf8(style).c_str()).CompareNoCase("DropDown") == 0 ? ComboDropDown : ComboDropDownList;
        GetBoolAttribute(element, "Sort", m_sort, false);
        int maxLength = 0;
        GetIntAttribute(element, "MaxLength", maxLength, 0);
        m_maxLength = maxLength;
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = false});

        m_parent = parent;
        auto* box = new CWindow(KvSimple::parentWindowOf(parent), *this);
        const bool editable = m_dropDownStyle == ComboDropDown;
        box->setEditable(editable);
        // By default Qt adds typed text as an entry when Enter is pressed. Such an entry would
        // have no item in the collection and no key, so insertion is turned off.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setFrame(true);
        // These bits only record the style for the window wrapper. The ordering of a sorted box is
        // done by _sortedPosition, which depends on m_sort.
        const std::uint32_t bits = kVScroll | kAutoHScroll | (editable ? kStyleDropDown : kStyleDropDownList) |
                                   (m_sort ? kStyleSort : 0);
        m_comboWindow = std::make_unique<CSimpleWindow>("combobox", bits, box);
        if (QLineEdit* edit = box->lineEdit()) {
            // A length of 0 or less leaves the edit line at Qt's own limit.
            if (m_maxLength > 0)
                edit->setMaxLength(int(m_maxLength));
            // textEdited reports typing by the user but not setEditText, so text set by code does
            // not clear the selection through kEditChange. With the box as context, the connection
            // ends with it.
            QObject::connect(edit, &QLineEdit::textEdited, box, [this] { _notify(kEditChange); });
        }
        // activated reports only a user's choice, even of the entry already selected. Changes made
        // by code stay silent here, which is why put_SelectedIndex raises the event itself.
        QObject::connect(box, qOverload<int>(&QComboBox::activated), box, [this] { _notify(kSelChange); });
        ApplyMessageFont(box);
        // Measured after the font is applied, since the size hint depends on it; it serves as the
        // height when none was given.
        const int closedHeight = box->sizeHint().height();
        KvSimple::applyCommonBits(box, m_left, m_top, PackWidth(), m_height < 0 ? closedHeight : PackHeight(),
                                  m_visibleAttr, m_enabledAttr, true, m_tabStopAttr);
        m_window = box;
        _setWindowText(KvBstrToUtf8(m_text));
        // Comes after the window is in place, because _putEntry adds nothing without one.
        KvSimple::ParseItems(*this, m_items.items(), element);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

CComPtr<IComboBoxItem> CDComboBox::_makeItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    CComPtr<IComboBoxItem> made;
    // Exactly two values are needed, the text as a BSTR and then the free data. Anything else
    // gives a null item and leaves the caller's variant untouched.
    if (params.size() != 2 || params[0].vt != VT_BSTR || !item)
        return made;
    if (FAILED(CComboBoxItem::Make(CComBSTR(KvBstrView(params[0].bstrVal)), params[1], combo(), &made.p)))
        return made;
    VariantClear(item);
    item->vt = VT_DISPATCH;
    item->pdispVal = made.p;
    // The variant needs a reference of its own, because the one in made is released separately.
    item->pdispVal->AddRef();
    return made;
}

int CDComboBox::_sortedPosition(const QString& text) const
{
    // Walks up from the end past entries that sort after the text, ignoring case. "Banana" into
    // apple, pear passes pear and stops at position 1; an equal text goes after the existing one.
    // The caller must have checked that the box exists.
    QComboBox* box = combo();
    int position = box->count();
    while (position > 0 && box->itemText(position - 1).compare(text, Qt::CaseInsensitive) > 0)
        --position;
    return position;
}

void CDComboBox::OnAddItem(const std::vector<CComVariant>& params, VARIANT* item)
{
    // The list is measured again only when an entry was really added.
    if (_putEntry(params, item, -1))
        _updateDroppedWidth();
}

void CDComboBox::OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item)
{
    QComboBox* box = combo();
    // A valid index is honoured even in a sorted box. An index equal to the count, such as 3 with
    // three entries, takes the other path, where a sorted box places the entry by its text.
    if (box && index >= 0 && index < box->count())
        _putEntry(params, item, int(index));
    else
        _putEntry(params, item, -1); // at the end, as an added entry
}

bool CDComboBox::_putEntry(const std::vector<CComVariant>& params, VARIANT* item, int at)
{
    QComboBox* box = combo();
    if (!box)
        return false;
    const CComPtr<IComboBoxItem> made = _makeItem(params, item);
    if (!made)
        return false;
    CComboBoxItem& entry = *CComboBoxItem::Of(made);
    const QString text = toQString(KvBstrToUtf8(entry.text()));
    // A given position wins, then the sorted place, then the end. With three entries and at = -1,
    // an unsorted box uses position 3.
    const int position = at >= 0 ? at : m_sort ? _sortedPosition(text) : box->count();
    _insertEntry(position, text, s_keyData(entry));
    // This is the position at insertion; later inserts and removals do not update it, so native
    // entries are looked up by key instead.
    entry.setIndex(position);
    _followInsert(position);
    return true;
}

void CDComboBox::_insertEntry(int position, const QString& text, const QVariant& key)
{
    QComboBox* box = combo();
    // Both values are taken before the insertion, because Qt selects the first entry put into an
    // empty box and overwrites the edit line with its text.
    const bool noneSelected = box->currentIndex() < 0;
    const QString typed = box->currentText();
    box->insertItem(position, text, key);
    // the window selects the first entry of an empty list by itself; a new entry selects nothing
    if (noneSelected && box->currentIndex() >= 0) {
        // Clearing the selection also empties the edit line, so the text the user had typed is put
        // back afterwards.
        box->setCurrentIndex(-1);
        if (box->isEditable())
            box->setEditText(typed);
    }
}

void CDComboBox::_followInsert(int position)
{
    // an entry put before the selected one moves it down (the window's own selection moved with it)
    QComboBox* box = combo();
    // The count already includes the new entry, so count - 1 is the old count; an index that named
    // no entry before the insertion is left alone. With entry 2 selected, an insertion at 1 makes
    // it 3, and one at 3 leaves it 2.
    if (m_selectedIndex >= 0 && m_selectedIndex < box->count() - 1 && position <= m_selectedIndex)
        ++m_selectedIndex;
}

// Relies on the collection still holding the item at this index when it is called, since the key
// is read from that item.
bool CDComboBox::OnRemoveItem(LONG index)
{
    QComboBox* box = combo();
    if (!box)
        return true;
    // the collection's entry names the native one through its item's key
    const CComPtr<IComboBoxItem> removed = m_items.ItemAt<IComboBoxItem>(index);
    // In a sorted box the two orders differ: the first item of the collection may be native entry
    // 2. findData gives -1 when no entry carries the key.
    const int entry =
        removed ? box->findData(s_keyData(*CComboBoxItem::Of(removed))) : -1;
    if (entry < 0)
        return true;
    const bool wasSelected = m_selectedIndex == entry;
    box->removeItem(entry);
    // Qt moves the selection to a neighbour when the selected entry goes, so it is cleared
    // explicitly. With entry 3 selected, removing entry 1 makes it 2.
    if (wasSelected) {
        m_selectedIndex = -1;
        box->setCurrentIndex(-1); // nothing is selected, as before any choice
    }
    else if (m_selectedIndex > entry)
        --m_selectedIndex;
    return true;
}

void CDComboBox::OnRemoveAll()
{
    if (QComboBox* box = combo())
        box->clear();
    // Reset even without a window, so no index of a removed entry remains.
    m_selectedIndex = -1;
}

void CDComboBox::_updateDroppedWidth()
{
    QComboBox* box = combo();
    if (!box)
        return;
    const QFontMetrics metrics(box->font());
    int widest = 0;
    // Each text gets one average character of extra room. The width is computed afresh from all
    // entries, so it can also shrink.
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)) + metrics.averageCharWidth());
    const int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    // A widest text of 100, an average character of 7 and a scroll bar of 16 give 107 + 4 + 16 =
    // 127. As a minimum, it still lets the list grow wider.
    box->view()->setMinimumWidth(widest + 2 * kEdge + scrollBar);
    box->update();
}

HRESULT CDComboBox::get_width(int* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        // Text 40 pixels wide gives 65, raised to 75; text 100 wide gives 125. The result is
        // stored, so without automatic width an unset width is computed on the first read and then
        // stays.
        if (QComboBox* box = combo(); box && (m_autoWidth || m_width < 1))
            m_width = std::max(QFontMetrics(box->font()).horizontalAdvance(box->currentText()) + 25, 75);
        *out = m_width;
        return S_OK;
    });
}

HRESULT CDComboBox::get_height(int* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        // The window's real height replaces the stored one; after CleanUp the last stored height
        // is returned.
        if (QComboBox* box = combo())
            m_height = box->height() > 0 ? box->height() : box->sizeHint().height();
        *out = m_height;
        return S_OK;
    });
}

HRESULT CDComboBox::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const XmlNode element = KvDescriptorNode(descriptor);
        BindScriptHandler(element, "OnSelectedIndexChanged", m_onSelectedIndexChanged);
        BindScriptHandler(element, "OnDropDown", m_onDropDown);
        BindScriptHandler(element, "OnTextChanged", m_onTextChanged);
        return S_OK;
    });
}

HRESULT CDComboBox::CleanUp() noexcept
{
    // The collection closes while the window still exists, and only then is the window destroyed;
    // from there on combo() is null and notifications are ignored.
    m_items.Close(true);
    m_comboWindow.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDComboBox::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    QComboBox* box = combo();
    if (!box)
        return S_OK;
    return KvComCall([&]() -> HRESULT {
        switch (code) {
        case kSelChange:
            // The index is updated before the event, so a handler that reads SelectedIndex or
            // SelectedItem sees the new choice.
            m_selectedIndex = box->currentIndex();
            OnSelectedIndexChanged();
            break;
        case kEditChange:
            // Typed text belongs to no entry, so the selection is dropped before the handler runs,
            // and SelectedItem then gives S_FALSE.
            m_selectedIndex = -1;
            OnTextChanged();
            break;
        case kDropDown:
            OnDropDown();
            break;
        case kCloseUp:
            box->update();
            OnDropDown();
            break;
        // An unknown code returns with the handled flag still VARIANT_FALSE.
        default:
            return S_OK;
        }
        *pbHandled = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CDComboBox::OnSelectedIndexChanged() noexcept { return FireScriptEvent(m_onSelectedIndexChanged, {}); }
HRESULT CDComboBox::OnTextChanged() noexcept { return FireScriptEvent(m_onTextChanged, {}); }
HRESULT CDComboBox::OnDropDown() noexcept { return FireScriptEvent(m_onDropDown, {}); }

HRESULT CDComboBox::get_DropDownStyle(tagEComboBoxStyle* out) noexcept { return s_value(out, m_dropDownStyle); }

HRESULT CDComboBox::put_DropDownStyle(tagEComboBoxStyle value) noexcept
{
    m_dropDownStyle = value; // the window keeps the style it was made with
    return S_OK;
}

HRESULT CDComboBox::get_SelectedIndex(LONG* out) noexcept { return s_value(out, m_selectedIndex); }

HRESULT CDComboBox::put_SelectedIndex(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The value is stored as given, even out of range. Putting 7 with three entries reads back
        // as 7, while the box selects nothing and get_SelectedItem gives S_FALSE.
        m_selectedIndex = value;
        if (QComboBox* box = combo())
            box->setCurrentIndex(value >= 0 && value < box->count() ? int(value) : -1);
        // The event is raised on each put, even when the index is unchanged or there is no window.
        OnSelectedIndexChanged();
        return S_OK;
    });
}

HRESULT CDComboBox::get_SelectedItem(IDispatch** out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        QComboBox* box = combo();
        // No selection, or a stored index beyond the entries, gives S_FALSE with a null result
        // instead of an error.
        if (!box || !m_items || m_selectedIndex < 0 || m_selectedIndex >= box->count())
            return S_FALSE;
        // the selected entry's item, wherever the collection keeps it
        const QVariant key = box->itemData(int(m_selectedIndex));
        const LONG count = m_items.Count();
        // The collection's order can differ from the box's, so the items are searched for the
        // entry's key.
        for (LONG i = 0; i < count; ++i) {
            const CComPtr<IComboBoxItem> item = m_items.ItemAt<IComboBoxItem>(i);
            if (item && s_keyData(*CComboBoxItem::Of(item)) == key)
                return item->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
        }
        return S_FALSE;
    });
}

HRESULT CDComboBox::get_Items(IDispatch** out) noexcept { return m_items.GetDispatch(out); }

HRESULT CDComboBox::get_Sort(VARIANT_BOOL* out) noexcept { return s_bool(out, m_sort); }

HRESULT CDComboBox::put_Sort(VARIANT_BOOL value) noexcept
{
    // Entries already in the box keep their places; the new setting only affects where later
    // entries are put.
    m_sort = value != 0;
    if (m_comboWindow)
        m_comboWindow->setStyle(m_sort ? (m_comboWindow->style() | kStyleSort) : (m_comboWindow->style() & ~kStyleSort));
    return S_OK;
}

HRESULT CDComboBox::get_MaxLength(LONG* out) noexcept { return s_value(out, m_maxLength); }

HRESULT CDComboBox::put_MaxLength(LONG value) noexcept
{
    // Zero and negative values are ignored with S_OK, so a limit once set can be changed but not
    // lifted.
    if (value <= 0)
        return S_OK;
    m_maxLength = value;
    // A list-only box has no edit line; the value is then only stored for get_MaxLength.
    if (QComboBox* box = combo(); box && box->lineEdit())
        box->lineEdit()->setMaxLength(int(value));
    return S_OK;
}

HRESULT CDComboBox::SetOnSelectedIndexChanged(IDispatch* handler) noexcept
{
    return SetScriptHandler(m_onSelectedIndexChanged, handler);
}
HRESULT CDComboBox::SetOnTextChanged(IDispatch* handler) noexcept { return SetScriptHandler(m_onTextChanged, handler); }
HRESULT CDComboBox::SetOnDropDown(IDispatch* handler) noexcept { return SetScriptHandler(m_onDropDown, handler); }
