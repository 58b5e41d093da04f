// CArborelCtrl: the stock properties (Appearance, BorderStyle, Enabled), the
// property exchange through a host's property bag and the property page list.
// Values read from a bag are outside input: one that is missing, of a type
// that does not convert or out of range takes its default.
#include "CArborelCtrl.h"

#include <QFrame>

#include <optional>

namespace {

// The control-facility error of a property value out of range.
constexpr HRESULT kInvalidPropertyValue = HRESULT(0x800A017C);

// One persisted 32-bit field: its name and its default.
struct CPersisted {
    const char16_t* name;
    // Pointer to the member of the option block, so that Load and Save walk one table with
    // `options.*entry.field`. A property added to the table is therefore read and written without
    // further code.
    LONG ArborelOptions::*field;
    LONG defaultValue;
    // Chooses the type in the bag for both directions: VT_BOOL when set, otherwise VT_I4.
    bool isBool;
};

// The exchange order of the persisted properties (the option block's fields).
constexpr CPersisted kPersisted[] = {
    {u"HasLines", &ArborelOptions::HasLines, FALSE, true},
    {u"HasLinesAtRoot", &ArborelOptions::HasLinesAtRoot, FALSE, true},
    {u"HasButtons", &ArborelOptions::HasButtons, TRUE, true},
    {u"HasTrackSelect", &ArborelOptions::HasTrackSelect, FALSE, true},
    {u"HasSingleExpand", &ArborelOptions::HasSingleExpand, FALSE, true},
    {u"AllowDelete", &ArborelOptions::AllowDelete, FALSE, true},
    {u"AllowRenaming", &ArborelOptions::AllowRenaming, TRUE, true},
    {u"AllowDND", &ArborelOptions::AllowDND, FALSE, true},
    {u"AllowContextMenu", &ArborelOptions::AllowContextMenu, TRUE, true},
    {u"AllowDefaultKeyHandling", &ArborelOptions::AllowDefaultKeyHandling, FALSE, true},
    {u"ShowNonFSObjects", &ArborelOptions::ShowNonFSObjects, FALSE, true},
    {u"ShowFiles", &ArborelOptions::ShowFiles, FALSE, true},
    {u"ShowRoot", &ArborelOptions::ShowRoot, FALSE, true},
    {u"ShowHiddenType", &ArborelOptions::ShowHiddenType, eUseSystemProperties, false},
    {u"RootObject", &ArborelOptions::RootObject, nseCustom, false},
    {u"SendBrowsePidlEvent", &ArborelOptions::SendBrowsePidlEvent, TRUE, true},
    {u"SendBrowseFolderEvent", &ArborelOptions::SendBrowseFolderEvent, FALSE, true},
    {u"ExpandForce", &ArborelOptions::ExpandForce, FALSE, true},
};

// A value of the bag converted to the type asked for; nullopt when the bag
// lacks it or it does not convert.
std::optional<CComVariant> readValue(IPropertyBag* bag, const char16_t* name, VARTYPE type, IErrorLog* log)
{
    CComVariant value;
    // The variant goes in empty, so the bag is free to answer with whatever type it holds. The
    // error log is the caller's and is only handed on.
    if (FAILED(bag->Read(name, &value, log)))
        return std::nullopt;
    // Converting into a second variant leaves the bag's own value untouched. A bag that keeps
    // numbers as text still serves here, as long as the text converts to the type asked for.
    CComVariant converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, type)))
        return std::nullopt;
    return converted;
}

// Takes the variant by value because Write wants an address: callers can pass a temporary, and the
// parameter gives it one for the length of the call.
HRESULT writeValue(IPropertyBag* bag, const char16_t* name, CComVariant value)
{
    return bag->Write(name, &value);
}

} // namespace

HRESULT CArborelCtrl::get_Appearance(SHORT* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = m_appearance;
    return S_OK;
}

HRESULT CArborelCtrl::put_Appearance(SHORT value) noexcept
{
    // Checked before anything is stored, so a refused value such as 2 leaves the look and the
    // modified flag as they were.
    if (value != 0 && value != 1)
        return kInvalidPropertyValue;
    return KvComCall([&]() -> HRESULT {
        m_appearance = value;
        // Set even when the value equals the present one; no comparison is made.
        m_isModified = true;
        applyStockLook();
        return S_OK;
    });
}

HRESULT CArborelCtrl::get_BorderStyle(SHORT* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = m_borderStyle;
    return S_OK;
}

HRESULT CArborelCtrl::put_BorderStyle(SHORT value) noexcept
{
    // 0 is no border, 1 a single line. The appearance is kept separately and takes effect only
    // while the border is 1.
    if (value != 0 && value != 1)
        return kInvalidPropertyValue;
    return KvComCall([&]() -> HRESULT {
        m_borderStyle = value;
        m_isModified = true;
        applyStockLook();
        return S_OK;
    });
}

HRESULT CArborelCtrl::get_Enabled(VARIANT_BOOL* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = m_isEnabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CArborelCtrl::put_Enabled(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Anything but zero counts as true, so a caller that passes 1 instead of VARIANT_TRUE (-1)
        // enables the control too.
        m_isEnabled = value != VARIANT_FALSE;
        m_isModified = true;
        applyStockLook();
        return S_OK;
    });
}

// Brings the widget in line with the three stock members. It sets everything from them each time,
// so it can be called after any change, in any order and repeatedly.
void CArborelCtrl::applyStockLook()
{
    // Without a container the members alone hold the values; they reach a widget at the next call
    // made once there is one.
    if (!m_container)
        return;
    m_container->setEnabled(m_isEnabled);
    QFrame& frame = m_container->tree();
    // The border decides first: with appearance 1 and border 0 no frame is drawn at all.
    if (m_borderStyle == 0) {
        frame.setFrameStyle(QFrame::NoFrame);
    } else {
        // a single line; three-dimensional: the sunken edge of a client area
        frame.setFrameStyle(m_appearance == 1 ? (QFrame::StyledPanel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
        frame.setLineWidth(1);
    }
}

// Copies the options that the settings block also carries. It has to run again whenever m_options
// is replaced, as InitNew and Load do, or the two blocks disagree.
void CArborelCtrl::passOptionsToTree()
{
    m_settings.showNonFSObjects = m_options.ShowNonFSObjects != 0;
    m_settings.hiddenObjects = m_options.ShowHiddenType;
    m_settings.forceExpansion = m_options.ExpandForce != 0;
}

HRESULT CArborelCtrl::GetClassID(CLSID* clsid) noexcept
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_Arborel;
    return S_OK;
}

// The start for a control without saved state, as Load is for one with it. The stock values set
// here match what Load falls back to when the bag lacks them: 0, 0 and enabled. Change both
// together.
HRESULT CArborelCtrl::InitNew() noexcept
{
    return KvComCall([&]() -> HRESULT {
        resetOptions();
        m_appearance = 0;
        m_borderStyle = 0;
        m_isEnabled = true;
        passOptionsToTree();
        // There may be no tree yet; then only the members take the defaults.
        if (CTreeViewNobra* view = tree())
            view->applyOptions(m_options);
        applyStockLook();
        m_isModified = false;
        return S_OK;
    });
}

// A property that cannot be read never makes the load fail; it takes its default, so a bag holding
// none of the names still gives a complete state.
HRESULT CArborelCtrl::Load(IPropertyBag* bag, IErrorLog* log) noexcept
{
    if (!bag)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        // everything is read before anything changes; the version comes first, as it is
        // written, and every version so far stores the same names
        readValue(bag, u"_Version", VT_I4, log);
        // Each of these is empty when the bag has no usable value. The defaults are chosen further
        // down, where the members are set.
        const auto appearance = readValue(bag, u"Appearance", VT_I2, log);
        const auto border = readValue(bag, u"BorderStyle", VT_I2, log);
        const auto enabled = readValue(bag, u"Enabled", VT_BOOL, log);
        // A local block receives the values, so while the bag's code runs the control still holds
        // its old options as a whole.
        ArborelOptions options{};
        for (const CPersisted& entry : kPersisted) {
            const auto value = readValue(bag, entry.name, entry.isBool ? VT_BOOL : VT_I4, log);
            // Booleans are brought to TRUE or FALSE: VARIANT_TRUE, which is -1, is stored as 1. A
            // missing HasButtons becomes TRUE from its table entry, a missing HasLines FALSE.
            options.*entry.field = !value ? entry.defaultValue
                                   : entry.isBool ? (value->boolVal != VARIANT_FALSE ? TRUE : FALSE)
                                                  : value->lVal;
        }

        m_options = options;
        // Unlike put_Appearance, which refuses a wrong value, a stored 5 becomes 0 here and the
        // load goes on.
        m_appearance = appearance && (appearance->iVal == 0 || appearance->iVal == 1) ? appearance->iVal : 0;
        m_borderStyle = border && (border->iVal == 0 || border->iVal == 1) ? border->iVal : 0;
        // An absent value means enabled; only a stored false disables the control.
        m_isEnabled = !enabled || enabled->boolVal != VARIANT_FALSE;
        passOptionsToTree();
        if (CTreeViewNobra* view = tree())
            view->applyOptions(m_options);
        applyStockLook();
        // Cleared last: the members now stand for what the bag gave, so there is nothing to save.
        m_isModified = false;
        return S_OK;
    });
}

// Writes under the names and types that Load asks for and stops at the first failure, which leaves
// the bag partly written. The unnamed last parameter, whether to save all properties, makes no
// difference: values equal to their default are written too.
HRESULT CArborelCtrl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) noexcept
{
    if (!bag)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        HRESULT hr = writeValue(bag, u"_Version", CComVariant(long(kPersistVersion)));
        if (SUCCEEDED(hr)) {
            // The type is set by hand to VT_I2, the one Load requests for this name.
            CComVariant appearance;
            appearance.vt = VT_I2;
            appearance.iVal = m_appearance;
            hr = writeValue(bag, u"Appearance", appearance);
        }
        if (SUCCEEDED(hr)) {
            CComVariant border;
            border.vt = VT_I2;
            border.iVal = m_borderStyle;
            hr = writeValue(bag, u"BorderStyle", border);
        }
        if (SUCCEEDED(hr))
            hr = writeValue(bag, u"Enabled", CComVariant(m_isEnabled));
        for (const CPersisted& entry : kPersisted) {
            // Tested at the top of the loop, so a failure among the stock properties above also
            // keeps the whole table from being written.
            if (FAILED(hr))
                break;
            const LONG value = m_options.*entry.field;
            // The comparison yields a bool, which makes a boolean variant; the other fields go out
            // as numbers.
            hr = writeValue(bag, entry.name, entry.isBool ? CComVariant(value != 0) : CComVariant(long(value)));
        }
        if (FAILED(hr))
            return hr; // the control stays modified: nothing says its state was kept
        // A host that saves a copy passes FALSE, and the control still counts as modified towards
        // its own storage.
        if (clearDirty)
            m_isModified = false;
        return S_OK;
    });
}

// The array comes from the COM task allocator and belongs to the caller, who releases it with
// CoTaskMemFree.
HRESULT CArborelCtrl::GetPages(CAUUID* pages) noexcept
{
    if (!pages)
        return E_POINTER;
    // The count stays 0 until the array exists, so after E_OUTOFMEMORY the caller sees no elements
    // to read or free.
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_ArborelPropPage;
    pages->cElems = 1;
    return S_OK;
}
