// CArborelCtrl: properties, methods and events of the folder tree control.
#include "CArborelCtrl.h"

#include "ArborelPidl.h"
#include "CTreeViewContainer.h"

#include <HandleTable.h>
#include <shell/ShellPaths.h>

// Backs the control's properties and methods with two blocks, m_options for the flags and
// m_settings for the state the tree works from, and forwards work to the tree once
// CreateControlWindow has made the container. Without a window, setters still store their values,
// while well-formed browse and selection calls succeed with a false or null result. Commands go
// through InvokeCommand to the container's command runner. Browsing comes back the other way,
// through onBrowse, onMenuSelectInfo and onActivate, which turn it into events for the host.
KV_REGISTER_DISPATCH_TABLE(_DArborelEvents)

namespace {

// VARIANT_TRUE is -1, not 1, so a bool must not be assigned to a VARIANT_BOOL directly.
VARIANT_BOOL asBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The special folder a RootObject value names; -1 for none.
int csidlOfRootObject(LONG value)
{
    // nseCustom and unlisted values fall to -1. The desktop's own number is 0, so callers must
    // test for a negative result, not for zero.
    switch (value) {
    case nseDesktop: return CSIDL_DESKTOP;
    case nseMyComputer: return CSIDL_DRIVES;
    case nseControlPanel: return CSIDL_CONTROLS;
    case nseDocuments: return 0x000C; // the desktop's virtual documents folder
    case nseStartMenu: return CSIDL_STARTMENU;
    case nseNetwork: return CSIDL_NETWORK;
    case nseAppData: return CSIDL_APPDATA;
    default: return -1;
    }
}

} // namespace

// The record is a function-local static, so the returned reference stays valid after the call.
const KvComClassInfo& CArborelCtrl::_getClassInfo()
{
    // a control has a versioned ProgID only
    static const KvComClassInfo s_info{&CLSID_Arborel, kArborelProgId, nullptr, "Arborel Control", "Apartment",
                                       false};
    return s_info;
}

CArborelCtrl::CArborelCtrl() { resetOptions(); }

// The container belongs to the host's widget and would otherwise outlive the control it reports
// to, so it is deleted here.
CArborelCtrl::~CArborelCtrl() { DestroyControlWindow(); }

void CArborelCtrl::resetOptions()
{
    // Clearing the whole block first turns off every flag not named below and sets ShowHiddenType
    // to 0, eUseSystemProperties. m_settings is not touched here.
    m_options = ArborelOptions{};
    m_options.HasButtons = TRUE;
    m_options.AllowRenaming = TRUE;
    m_options.AllowContextMenu = TRUE;
    m_options.SendBrowsePidlEvent = TRUE;
}

// m_container is a QPointer, which turns null by itself when the host's widget deletes the
// container. Callers must therefore test the result each time and not keep it.
CTreeViewNobra* CArborelCtrl::tree() const { return m_container ? &m_container->tree() : nullptr; }

void CArborelCtrl::applyStyles()
{
    // The control counts as modified even without a window; the stored options then wait in
    // m_options.
    m_isModified = true;
    if (CTreeViewNobra* view = tree())
        view->applyOptions(m_options);
}

// Expands to one getter and one setter for each entry in the list. Any non-zero input is stored as
// 1, so writing -1 stores 1 and reads back as VARIANT_TRUE. Each setter refreshes both mirrored
// settings whichever property was written, which lets one body serve the whole list, and does so
// before applyStyles so that the tree sees the new values.
#define KV_ARBOREL_DEFINE(id, name)                                                                                \
    HRESULT CArborelCtrl::get_##name(VARIANT_BOOL* value) noexcept                                                 \
    {                                                                                                              \
        if (!value)                                                                                                \
            return E_POINTER;                                                                                      \
        *value = asBool(m_options.name != 0);                                                                      \
        return S_OK;                                                                                               \
    }                                                                                                              \
    HRESULT CArborelCtrl::put_##name(VARIANT_BOOL value) noexcept                                                  \
    {                                                                                                              \
        return KvComCall([&]() -> HRESULT {                                                                        \
            m_options.name = value ? TRUE : FALSE;                                                                 \
            m_settings.showNonFSObjects = m_options.ShowNonFSObjects != 0;                                         \
            m_settings.forceExpansion = m_options.ExpandForce != 0;                                                \
            applyStyles();                                                                                         \
            return S_OK;                                                                                           \
        });                                                                                                        \
    }
KV_ARBOREL_BOOL_PROPERTIES(KV_ARBOREL_DEFINE)
#undef KV_ARBOREL_DEFINE

HRESULT CArborelCtrl::get_ShowHiddenType(LONG* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = m_options.ShowHiddenType;
    return S_OK;
}

HRESULT CArborelCtrl::put_ShowHiddenType(LONG value) noexcept
{
    // The value is stored without a range check, in both blocks: m_options answers the getter and
    // m_settings serves the tree. Unlike the boolean setters, this one does not call the tree.
    m_options.ShowHiddenType = value;
    m_settings.hiddenObjects = value;
    m_isModified = true;
    return S_OK;
}

HRESULT CArborelCtrl::get_RootPidl(BSTR* value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Without a custom root the caller gets an empty string, not null; either way the string
        // is the caller's to free.
        if (!value)
            return E_POINTER;
        *value = m_settings.customRoot ? pidlToBytes(m_settings.customRoot.get()) : SysAllocString(u"");
        return S_OK;
    });
}

HRESULT CArborelCtrl::put_RootPidl(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_isModified = true;
        // The length is taken in bytes because the string carries binary data, not text. Null also
        // has length 0, so null and empty both clear the custom root.
        if (SysStringByteLen(value) == 0) {
            m_settings.customRoot.reset();
            return S_OK;
        }
        // bytes from outside: refused unless they hold one well-formed list
        CPidlHolder root = pidlFromBytes(value);
        if (!root)
            return E_INVALIDARG;
        m_settings.customRoot = std::move(root);
        return S_OK;
    });
}

HRESULT CArborelCtrl::get_RootFolder(BSTR* value) noexcept
{
    if (!value)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        // A root without a file system path, such as a virtual folder, reads as an empty string,
        // the same as no root.
        const auto path = m_settings.customRoot ? KvPathFromPidl(m_settings.customRoot.get()) : std::nullopt;
        *value = KvBstrFromUtf8(path ? *path : std::string());
        return S_OK;
    });
}

HRESULT CArborelCtrl::put_RootFolder(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_isModified = true;
        CPidlHolder root = pidlFromDisplayName(KvBstrToUtf8(value));
        // A name that does not resolve keeps the previous root, and the call still succeeds.
        if (root)
            m_settings.customRoot = std::move(root);
        return S_OK;
    });
}

HRESULT CArborelCtrl::get_RootObject(LONG* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = nseCustom; // the root is held as a list only
    return S_OK;
}

HRESULT CArborelCtrl::put_RootObject(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const int csidl = csidlOfRootObject(value);
        // A value without a folder is ignored and reported as success, so the present root stays.
        if (csidl < 0)
            return S_OK;
        LPITEMIDLIST list = nullptr;
        // The shell allocates the list; reset hands it to the holder, which frees it.
        if (SUCCEEDED(SHGetSpecialFolderLocation(0, csidl, &list)) && list)
            m_settings.customRoot.reset(list);
        return S_OK;
    });
}

HRESULT CArborelCtrl::get_SelectionType(LONG* value) noexcept
{
    if (!value)
        return E_POINTER;
    *value = m_settings.vistaSelection ? satVista : satXP;
    return S_OK;
}

HRESULT CArborelCtrl::put_SelectionType(LONG value) noexcept
{
    // Values other than 1 and 2 leave the selection type unchanged and still return success.
    if (value == satXP || value == satVista)
        m_settings.vistaSelection = value == satVista;
    return S_OK;
}

HRESULT CArborelCtrl::RefreshFolders() noexcept
{
    // InvokeCommand refuses a null result pointer, so a local takes the outcome, which is then
    // dropped.
    VARIANT_BOOL handled = VARIANT_FALSE;
    return InvokeCommand(cmdRefresh, &handled);
}

HRESULT CArborelCtrl::BrowsePidl(BSTR pidlRow, VARIANT_BOOL* result) noexcept
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return KvComCall([&]() -> HRESULT {
        if (SysStringByteLen(pidlRow) == 0)
            return S_OK;
        const CPidlHolder list = pidlFromBytes(pidlRow);
        // The bytes are checked before the window, so a malformed list is an error even when there
        // is no tree.
        if (!list)
            return E_INVALIDARG;
        CTreeViewNobra* view = tree();
        if (!view)
            return S_OK;
        view->selectPidl(list.get());
        *result = VARIANT_TRUE; // whether or not an item was found
        return S_OK;
    });
}

HRESULT CArborelCtrl::BrowseFolder(BSTR folder, VARIANT_BOOL* result) noexcept
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return KvComCall([&]() -> HRESULT {
        CTreeViewNobra* view = tree();
        if (!view)
            return S_OK;
        // Null and empty mean different things: null moves the caret to the root item, while empty
        // reports success and leaves the selection alone.
        if (!folder) {
            view->selectAsCaret(view->rootItem(), true);
            *result = VARIANT_TRUE;
            return S_OK;
        }
        if (SysStringLen(folder) == 0) {
            *result = VARIANT_TRUE;
            return S_OK;
        }
        CComBSTR text(folder);
        if (isFrameworkUrl(std::u16string(folder, SysStringLen(folder)))) {
            BSTR resolved = nullptr;
            const HRESULT hr = resolveFrameworkUrl(folder, &resolved);
            const CComBSTR owned(resolved);
            // The CComBSTR holds a copy, so the resolver's string is freed at once, before the
            // result is tested. A null string is allowed here.
            SysFreeString(resolved);
            // The test is for S_OK exactly; another success code also counts as unresolved and
            // leaves the result false.
            if (hr != S_OK)
                return S_OK;
            text = owned;
        }
        *result = asBool(view->selectPath(KvBstrToUtf8(text)));
        return S_OK;
    });
}

HRESULT CArborelCtrl::GetSelectedPidl(BSTR* pidlRow) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!pidlRow)
            return E_POINTER;
        *pidlRow = nullptr;
        CTreeViewNobra* view = tree();
        if (!view || !view->selectedItem())
            return S_OK;
        // The list lives until the end of this block; pidlToBytes makes the separate string that
        // the caller receives.
        const CPidl list = view->itemPidl(view->selectedItem());
        *pidlRow = pidlToBytes(list.get());
        return S_OK;
    });
}

HRESULT CArborelCtrl::GetSelectedFolder(BSTR* folder) noexcept
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return KvComCall([&]() -> HRESULT {
        CTreeViewNobra* view = tree();
        if (!view || !view->selectedItem())
            return S_OK;
        CPidlHolder list = view->itemPidl(view->selectedItem());
        resolveFolderShortcut(list);
        // A selected item without a path leaves the output null and still succeeds, which looks
        // the same to the caller as no selection.
        if (const auto path = KvPathFromPidl(list.get()))
            *folder = KvBstrFromUtf8(*path);
        return S_OK;
    });
}

HRESULT CArborelCtrl::SetCustomRootCaption(BSTR caption) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The stored length is used instead of a search for the terminator, so embedded nulls
        // survive. Null clears the caption.
        m_settings.rootCaption = caption ? std::u16string(caption, SysStringLen(caption)) : std::u16string();
        return S_OK;
    });
}

HRESULT CArborelCtrl::InvokeCommand(LONG cmdID, VARIANT_BOOL* result) noexcept
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return KvComCall([&]() -> HRESULT {
        // The return code says only that the call went through; without a window the result stays
        // false.
        if (m_container)
            *result = asBool(m_container->commands().run(cmdID)); // the command's own outcome
        return S_OK;
    });
}

HRESULT CArborelCtrl::FillTreeView(VARIANT_BOOL* result) noexcept
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return KvComCall([&]() -> HRESULT {
        CTreeViewNobra* view = tree();
        if (!view)
            return S_OK;
        view->fillRoot();
        *result = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT CArborelCtrl::GetSelectedVFInfo(BSTR*, BSTR*, BSTR*, VARIANT_BOOL* result) noexcept
{
    if (!result)
        return E_POINTER;
    // no virtual-folder namespace extension exists on this system
    *result = VARIANT_FALSE;
    // The three string outputs are not written, so a caller must not rely on them.
    return S_OK;
}

HRESULT CArborelCtrl::CreateControlWindow(HWND parent, HWND* window) noexcept
{
    if (!window)
        return E_POINTER;
    *window = 0;
    return KvComCall([&]() -> HRESULT {
        // A second call returns the existing window and ignores the parent it was given.
        if (m_container) {
            *window = CHandleTable::instance().windowHandle(m_container);
            return S_OK;
        }
        QWidget* host = CHandleTable::instance().window(parent);
        if (!host)
            return E_INVALIDARG;
        // The container receives this control through both of its plain interfaces, so it must be
        // gone before the control is.
        m_container = new CTreeViewContainer(m_settings, *this, *this, host); // owned by the host's container
        applyStockLook();
        *window = CHandleTable::instance().windowHandle(m_container);
        return S_OK;
    });
}

HRESULT CArborelCtrl::DestroyControlWindow() noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!m_container)
            return S_FALSE;
        // Deleting the widget also clears the QPointer, so a repeated call takes the S_FALSE
        // branch above.
        delete m_container.data();
        return S_OK;
    });
}

HRESULT CArborelCtrl::GetControlWindow(HWND* window) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!window)
            return E_POINTER;
        *window = m_container ? CHandleTable::instance().windowHandle(m_container) : 0;
        // S_FALSE is a success code, so a host must look at the handle to learn whether a window
        // exists.
        return *window ? S_OK : S_FALSE;
    });
}

bool CArborelCtrl::onBrowse(CPidl list)
{
    // With both options on, the path event is fired before the list event. The list is held by the
    // parameter, so it stays valid for both.
    if (m_options.SendBrowseFolderEvent) {
        // the whole path, never cut
        const auto path = list ? KvPathFromPidl(list.get()) : std::nullopt;
        CComVariant argument;
        // Setting the fields directly gives the new string to the variant, which frees it, instead
        // of making a further copy. An item without a path sends a null string.
        argument.vt = VT_BSTR;
        argument.bstrVal = path ? KvBstrFromUtf8(*path) : nullptr;
        FireEvent(DIID__DArborelEvents, 4, {argument});
    }
    if (m_options.SendBrowsePidlEvent) {
        CComVariant argument;
        argument.vt = VT_BSTR;
        // A null list is passed on as a null string.
        argument.bstrVal = pidlToBytes(list.get());
        FireEvent(DIID__DArborelEvents, 1, {argument});
    }
    return true;
}

void CArborelCtrl::onMenuSelectInfo(const std::string& text)
{
    // Menu texts and activation are reported unconditionally, whereas browsing depends on the two
    // Send options.
    FireEvent(DIID__DArborelEvents, 2, {CComVariant(text)});
}

void CArborelCtrl::onActivate() { FireEvent(DIID__DArborelEvents, 3); }
