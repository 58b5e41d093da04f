// CSubfolderCollection: listing, filtering and sorting a segment's sub-folders
// into a menu whose commands navigate the host.
#include "CSubfolderCollection.h"

#include "CCommandPIDL.h"
#include "CItemCollection.h"

#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>

#include <algorithm>

namespace {

// CompareIDs answers its order in the low 16 bits of the HRESULT. The cast to short brings the
// sign back: 0x0000FFFF becomes -1, while the untouched value would read as 65535.
short orderOf(HRESULT compared) { return static_cast<short>(compared & 0xFFFF); }

// Whether a folder is the Control Panel (whose children that are no real folders stay out).
bool isControlPanel(IShellFolder* folder)
{
    CComQIPtr<IPersistFolder2> persist(folder);
    LPITEMIDLIST current = nullptr;
    if (!persist || FAILED(persist->GetCurFolder(&current)) || !current)
        return false;
    // The shell allocates the list and leaves freeing it to the caller, so it is put into an owner
    // before the next return.
    const CTrelliqPidl own = [&] {
        CTrelliqPidl held;
        held.attach(current);
        return held;
    }();
    // Only a folder one item below the desktop can go on to the comparison; deeper ones are spared
    // the special folder lookup.
    if (trelliqPidlCount(own.get()) != 1)
        return false;
    LPITEMIDLIST controls = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(0, CSIDL_CONTROLS, &controls)) || !controls)
        return false;
    CTrelliqPidl controlPanel;
    controlPanel.attach(controls);
    return ILIsEqual(own.get(), controlPanel.get()) != FALSE;
}

} // namespace

bool CSubfolderCollection::_keepChild(PCUITEMID_CHILD child, bool isFileSystemMode, bool inControlPanel) const
{
    if (isFileSystemMode) {
        // The mask works both ways: it goes in naming the attribute asked about and comes back
        // with the bits that hold, so it is tested again after the call.
        SFGAOF attributes = SFGAO_FILESYSTEM;
        return SUCCEEDED(m_folder->GetAttributesOf(1, &child, &attributes)) && (attributes & SFGAO_FILESYSTEM);
    }
    if (inControlPanel)
        return trelliqIsRealFolder(m_folder, child) == 0;
    return true;
}

// The folder, host and children stored here outlive the call, because the menu's commands carry
// only an index and InvokeItem looks the rest up. Filling the same object again would redirect the
// commands of an earlier menu, so one object serves one menu.
HRESULT CSubfolderCollection::fill(PCIDLIST_ABSOLUTE folder, PCUIDLIST_RELATIVE remainder, INavigateSupport* host,
                                   bool isFileSystemMode, IItemCollection** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return KvComCall([&]() -> HRESULT {
        m_folderList = CTrelliqPidl(folder);
        m_host = host;
        m_pathChild.reset();
        m_children.clear();
        // Only the first item counts: for the segment C:\Windows in C:\Windows\System32\drivers
        // the remainder is System32\drivers, and System32 is the child to mark.
        if (remainder && !ILIsEmpty(remainder))
            m_pathChild.attach(trelliqPidlCloneFirst(remainder));

        m_folder.Release();
        HRESULT hr = trelliqBindFromDesktop(folder, &m_folder);
        if (FAILED(hr) || !m_folder)
            return FAILED(hr) ? hr : E_FAIL;

        SHELLSTATE state{};
        SHGetSetSettings(&state, SSF_SHOWALLOBJECTS, FALSE); // the user may have changed it since the last menu
        SHCONTF flags = SHCONTF_FOLDERS;
        if (state.fShowAllObjects)
            flags |= SHCONTF_INCLUDEHIDDEN;
        CComPtr<IEnumIDList> items;
        // EnumObjects may answer S_FALSE, a success code, with no enumerator, hence the second
        // test.
        if (FAILED(m_folder->EnumObjects(0, flags, &items)) || !items)
            return E_FAIL;

        // Worked out once before the loop, as it takes several shell calls. File system mode skips
        // it because _keepChild then decides on the attribute alone.
        const bool inControlPanel = !isFileSystemMode && isControlPanel(m_folder);
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        // The end of the list is S_FALSE, which SUCCEEDED would let through, so the result is
        // compared with S_OK.
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
            CTrelliqPidl held;
            held.attach(child);
            if (_keepChild(held.get(), isFileSystemMode, inControlPanel))
                m_children.push_back(std::move(held));
        }
        // Also reached when there were sub-folders but the filter dropped them all.
        if (m_children.empty())
            return E_NOINTERFACE;

        IShellFolder* order = m_folder;
        // Sorting has to come before the commands are made, since they are numbered by position.
        // Children that compare equal keep the order of the enumeration.
        std::stable_sort(m_children.begin(), m_children.end(), [order](const CTrelliqPidl& a, const CTrelliqPidl& b) {
            return orderOf(order->CompareIDs(0, a.get(), b.get())) < 0;
        });

        CComPtr<IItemCollection> menu;
        hr = trelliqMakeItem(u"Subfolders", std::u16string(), std::nullopt, &menu);
        if (FAILED(hr))
            return hr;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const CTrelliqPidl& item = m_children[i];
            const auto name = trelliqDisplayName(m_folder, item.get(), SHGDN_INFOLDER);
            const CTrelliqPidl absolute(m_folderList.get(), item.get());
            CComPtr<IItemCollection> entry;
            hr = trelliqMakeItem(u"0", name ? trelliqUtf16(*name) : std::u16string(),
                                 trelliqIconId(absolute.get()), &entry);
            if (FAILED(hr))
                return hr;
            if (!name) {
                // no name to show: the bar lists it as an unknown item
                CComBSTR captionKey(u"caption");
                VARIANT nothing;
                VariantInit(&nothing);
                entry->SetProperty(captionKey, nothing);
            }
            CComPtr<INobraCommand> command;
            // The command remembers i, so m_children must not be reordered or shortened from here
            // on.
            hr = trelliqMakeCommand(this, static_cast<LONG>(i), &command);
            if (FAILED(hr))
                return hr;
            trelliqSetUnknownProperty(entry, u"command", command);
            // The shell folder decides whether two items are the same, not a comparison of their
            // bytes.
            if (m_pathChild && orderOf(m_folder->CompareIDs(0, item.get(), m_pathChild.get())) == 0)
                trelliqSetLongProperty(entry, u"style", kTrelliqStyleOnPath);
            hr = menu->InsertItem(nullptr, -1, entry);
            if (FAILED(hr))
                return hr;
        }
        // QueryInterface takes the caller's reference before the local pointer gives up its own.
        // On every earlier return *out is still null.
        return menu->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(out));
    });
}

HRESULT CSubfolderCollection::InvokeItem(LONG index) noexcept
{
    if (index < 0 || std::size_t(index) >= m_children.size())
        return E_INVALIDARG;
    if (!m_host)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        const CTrelliqPidl target(m_folderList.get(), m_children[std::size_t(index)].get());
        CComBSTR bytes;
        // Attach takes the string over without a copy and frees it when the lambda ends, so a host
        // that wants the bytes for longer has to copy them.
        bytes.Attach(target.toBytes());
        if (!bytes)
            return E_OUTOFMEMORY;
        return m_host->NavigateToPidl(bytes);
    });
}
