// CTrelliqSupport: the current location, its segments, the menus and texts
// the bar asks for, and navigation through the host.
#include "CTrelliqSupport.h"

#include "CCommandPIDL.h"
#include "CDrivesContextMenu.h"
#include "CExtractIcon.h"
#include "CItemCollection.h"
#include "CSubfolderCollection.h"

#include <shell/FileInfo.h>
#include <shell/ShellFolder.h>
#include <shell/ShellPaths.h>
#include <shell/StrRet.h>
#include <shell/ShellUi.h>

#include <cstring>

namespace {

// CompareIDs returns its order in the low 16 bits of a successful HRESULT. The cast restores the
// sign: 0xFFFF becomes -1, and 0 means equal.
short orderOf(HRESULT compared) { return static_cast<short>(compared & 0xFFFF); }

const BYTE* bytesOf(PCUIDLIST_RELATIVE list) { return reinterpret_cast<const BYTE*>(list); }

// Items differ in length, so a position in a list is a count of bytes and not an index; the offset
// must be one where an item or the terminator starts.
PCUIDLIST_RELATIVE itemAt(PCUIDLIST_RELATIVE list, std::size_t offset)
{
    return reinterpret_cast<PCUIDLIST_RELATIVE>(bytesOf(list) + offset);
}

// Sends the list to the host as bytes in a BSTR. Attach takes that BSTR over, so it is freed on
// return whatever the host answers; the list stays the caller's.
HRESULT navigate(INavigateSupport* host, PCUIDLIST_RELATIVE list)
{
    if (!host)
        return E_FAIL;
    CComBSTR bytes;
    bytes.Attach(trelliqPidlToBytes(list));
    if (!bytes)
        return E_OUTOFMEMORY;
    return host->NavigateToPidl(bytes);
}

} // namespace

// A failure here fails the creation of the object, as the segments and the parsing of typed text
// both start from the desktop folder.
HRESULT CTrelliqSupport::FinalConstruct() { return SHGetDesktopFolder(&m_desktop); }

// A null host is refused and the former one stays in use.
HRESULT CTrelliqSupport::setHost(INavigateSupport* host)
{
    if (!host)
        return E_POINTER;
    m_host = host;
    return S_OK;
}

void CTrelliqSupport::setFileSystemMode(bool isFileSystemMode)
{
    // Out-of-date segments are rebuilt by the next Reset; setting the same mode again keeps them
    // and the position in them.
    if (m_isFileSystemMode != isFileSystemMode)
        m_isFilled = false; // the desktop segment comes or goes
    m_isFileSystemMode = isFileSystemMode;
}

HRESULT CTrelliqSupport::refreshLocation()
{
    if (!m_host)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        CComBSTR bytes;
        const HRESULT hr = m_host->GetCurrentLocation(&bytes);
        // Tests for S_OK itself, so a success code such as S_FALSE also counts as no answer.
        if (hr != S_OK)
            return hr; // the previous location stays
        // An empty answer is a valid one and clears the location, unlike a failure, which keeps
        // it.
        if (bytes.ByteLength() == 0) {
            setLocation(nullptr);
            return S_OK;
        }
        CTrelliqPidl list;
        const HRESULT read = trelliqPidlFromBytes(bytes, &list);
        if (FAILED(read))
            return read; // bytes that hold no list: the previous location stays
        setLocation(list.get());
        return S_OK;
    });
}

void CTrelliqSupport::setLocation(PCIDLIST_ABSOLUTE list)
{
    // An equal list returns early, which spares the shell calls of a refill and leaves a running
    // enumeration where it is. Null goes on and clears the location.
    if (list && m_location && ILIsEqual(list, m_location.get()))
        return;
    m_location = CTrelliqPidl(list);
    // Offsets belong to the list they were measured in, so after a change Reset has to run before
    // a segment is looked up or a name is fetched.
    m_isFilled = false;
}

// Walks the location item by item, binding each folder to read the name of the next item in it,
// and notes the byte offset of each. For Computer, C:, Users the first item is stepped over and
// the segments are C: and Users. For a single item outside file-system mode they are the desktop
// and that item.
void CTrelliqSupport::_fillSegments()
{
    m_segments.clear();
    // Set before the work, so that each early return below counts as a finished fill with what was
    // gathered, and Reset does not try again until the location or the mode changes.
    m_isFilled = true;
    m_isDesktopFirst = false;
    m_position = 0;
    if (!m_location || !m_desktop)
        return;
    PCUIDLIST_RELATIVE location = m_location.get();
    const UINT count = trelliqPidlCount(location);
    CComPtr<IShellFolder> folder = m_desktop;

    if (!m_isFileSystemMode && count <= 1) {
        m_isDesktopFirst = true;
        LPITEMIDLIST own = nullptr;
        // Stands in when the desktop's name can't be read, so the segment still exists and later
        // positions don't shift.
        std::string name = "_";
        if (SUCCEEDED(SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &own)) && own) {
            CTrelliqPidl desktop;
            desktop.attach(own);
            if (const auto text = trelliqDisplayName(m_desktop, desktop.get(), SHGDN_INFOLDER))
                name = *text;
        }
        // Offset 0 is also the offset of the first real item; m_isDesktopFirst tells the two apart
        // in lookupSegment.
        m_segments.push_back({trelliqUtf16(name), 0});
        // An empty list is the desktop itself, and no item follows.
        if (count == 0)
            return;
    }

    std::size_t offset = 0;
    UINT index = 0;
    // Computer is left out only when something follows it; as the sole item it has to be a segment
    // of its own.
    if (count >= 2) {
        LPITEMIDLIST computer = nullptr;
        if (SUCCEEDED(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer)) && computer) {
            CTrelliqPidl computerList;
            computerList.attach(computer);
            CTrelliqPidl firstItem;
            firstItem.attach(trelliqPidlCloneFirst(location));
            // Compared through the desktop folder rather than byte for byte, as the shell decides
            // when two item lists name the same object.
            const HRESULT hr = m_desktop->CompareIDs(0, firstItem.get(), computerList.get());
            if (SUCCEEDED(hr) && orderOf(hr) == 0) {
                CComPtr<IShellFolder> bound;
                if (FAILED(trelliqBindFolder(m_desktop, firstItem.get(), &bound)) || !bound)
                    return;
                folder = bound;
                // ILGetSize counts the 2-byte terminator that the clone got and the location lacks
                // at this point: a 20-byte item measures 22 and moves the offset by 20. Without
                // the subtraction each later item would be read from the wrong place.
                offset += ILGetSize(firstItem.get()) - 2;
                ++index;
            }
        }
    }

    for (; index < count; ++index) {
        PCUIDLIST_RELATIVE item = itemAt(location, offset);
        CTrelliqPidl single;
        // The folder expects a list of one item, while item runs on to the end of the location, so
        // the first one is cloned with its own terminator.
        single.attach(trelliqPidlCloneFirst(item));
        const auto name = trelliqDisplayName(folder, single.get(), SHGDN_INFOLDER);
        // An unreadable name becomes "_" instead of being dropped, which keeps positions in step
        // with the items.
        m_segments.push_back({trelliqUtf16(name ? *name : std::string("_")), offset});
        offset += ILGetSize(single.get()) - 2;
        // The segment is stored before its folder is bound, so a last item that is no folder still
        // appears; the failed bind then merely ends the loop.
        CComPtr<IShellFolder> next;
        if (FAILED(trelliqBindFolder(folder, single.get(), &next)) || !next)
            break; // a folder on the way that cannot be bound ends the segments
        folder = next;
    }
}

// Turns a position into lists. With Computer, C:, Users, position 0 is C:, so the location is cut
// after C:, and following receives Users. Both outputs are emptied first, so after a failure
// neither holds an old list.
HRESULT CTrelliqSupport::lookupSegment(LONG nPos, CTrelliqPidl* list, CTrelliqPidl* following) const
{
    if (!list)
        return E_POINTER;
    list->reset();
    if (following)
        following->reset();
    // Has to come before the use of offsets, because the desktop shares offset 0 with the item
    // after it. Following stays empty here.
    if (m_isDesktopFirst && nPos == 0) {
        LPITEMIDLIST own = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &own)) || !own)
            return E_FAIL;
        list->attach(own);
        return S_OK;
    }
    if (nPos < 0)
        return E_INVALIDARG;
    // The upper bound is tested after the negative case, since a negative number cast to size_t
    // would turn into a huge one.
    if (std::size_t(nPos) >= m_segments.size() || !m_location)
        return E_FAIL;
    PCUIDLIST_RELATIVE location = m_location.get();
    const std::size_t offset = m_segments[std::size_t(nPos)].offset;
    *list = trelliqPidlCutAfter(location, itemAt(location, offset));
    if (!*list)
        return E_OUTOFMEMORY;
    if (following) {
        PCUIDLIST_RELATIVE rest = ILGetNext(itemAt(location, offset));
        // Copied, so it stays valid when the location changes; for the last segment it stays
        // empty.
        if (rest && !ILIsEmpty(rest))
            *following = CTrelliqPidl(rest);
    }
    return S_OK;
}

// Chooses first by the interface asked for and then by the part of the bar, so the same uiObjType
// can yield a menu, an icon or an item collection. The output is null unless a branch fills it.
HRESULT CTrelliqSupport::GetUIObject(tagEUIObjectType uiObjType, LONG nPos, REFIID riid, void** ppvout) noexcept
{
    if (!ppvout)
        return E_POINTER;
    *ppvout = nullptr;
    return KvComCall([&]() -> HRESULT {
        if (riid == IID_IContextMenu || riid == IID_IContextMenu2 || riid == IID_IContextMenu3) {
            if (uiObjType != UIT_DRIVESBUTTON && uiObjType != UIT_ADDRESSEDIT)
                return E_NOINTERFACE;
            CComObject<CDrivesContextMenu>* menu = nullptr;
            HRESULT hr = CComObject<CDrivesContextMenu>::CreateInstance(&menu);
            if (FAILED(hr))
                return hr;
            // CreateInstance hands out an object without a reference. This one keeps it alive
            // during the setup and frees it if QueryInterface fails; on success the caller's own
            // reference remains.
            CComPtr<IContextMenu> held(static_cast<IContextMenu*>(menu));
            menu->setHost(m_host);
            menu->setFileSystemMode(m_isFileSystemMode);
            return held->QueryInterface(riid, ppvout);
        }
        // The enumerator is this object itself, so callers share one position, and each has to
        // begin with Reset.
        if (riid == IID_IEnumString)
            return static_cast<IEnumString*>(this)->QueryInterface(riid, ppvout);
        if (riid == IID_IExtractIconA || riid == IID_IExtractIconW) {
            if (uiObjType != UIT_DRIVESBUTTON)
                return E_NOINTERFACE;
            return _drivesButtonIcon(riid, ppvout);
        }
        if (riid != IID_IItemCollection)
            return E_NOINTERFACE;
        switch (uiObjType) {
        case UIT_CONTEXT: {
            CTrelliqPidl list;
            const HRESULT hr = lookupSegment(nPos, &list, nullptr);
            // A bad position reports its own error, a valid one E_NOTIMPL, so the two can be told
            // apart.
            return FAILED(hr) ? hr : E_NOTIMPL; // no extra context-menu items
        }
        case UIT_CHEVRON: {
            CTrelliqPidl list;
            CTrelliqPidl following;
            HRESULT hr = lookupSegment(nPos, &list, &following);
            if (FAILED(hr))
                return hr;
            CComObject<CSubfolderCollection>* subfolders = nullptr;
            hr = CComObject<CSubfolderCollection>::CreateInstance(&subfolders);
            if (FAILED(hr))
                return hr;
            // Holds the new object during fill, and releases it on a failure.
            CComPtr<IInvokeParent> held(static_cast<IInvokeParent*>(subfolders));
            CComPtr<IItemCollection> menu;
            hr = subfolders->fill(list.get(), following.get(), m_host, m_isFileSystemMode, &menu);
            if (FAILED(hr))
                return hr;
            return menu->QueryInterface(riid, ppvout);
        }
        case UIT_FRONTCHEVRON:
            return _frontChevron(nPos, ppvout);
        case UIT_LASTCHEVRON:
            return _lastChevron(riid, ppvout);
        default:
            return E_NOINTERFACE;
        }
    });
}

// Builds the menu of segments before nPos, nearest first: nPos 3 gives the entries 2, 1, 0. A
// failure while an item is made drops the whole menu, so no half-built one is handed out.
HRESULT CTrelliqSupport::_frontChevron(LONG nPos, void** ppvout)
{
    // Nothing precedes position 0, so there is no menu to build.
    if (nPos <= 0)
        return E_INVALIDARG;
    CComPtr<IItemCollection> menu;
    HRESULT hr = trelliqMakeItem(u"Subfolders", std::u16string(), std::nullopt, &menu);
    if (FAILED(hr))
        return hr;
    for (LONG index = nPos - 1; index >= 0; --index) {
        if (std::size_t(index) >= m_segments.size())
            continue; // the bar asked for more than there are
        CTrelliqPidl list;
        if (FAILED(lookupSegment(index, &list, nullptr)))
            continue;
        CComPtr<IItemCollection> item;
        hr = trelliqMakeItem(u"0", m_segments[std::size_t(index)].name, trelliqIconId(list.get()), &item);
        if (FAILED(hr))
            return hr;
        // The command carries the segment's position and not its list, so that position has
        // meaning only while the segments stay as they are.
        CComPtr<INobraCommand> command;
        hr = trelliqMakeCommand(this, index, &command);
        if (FAILED(hr))
            return hr;
        trelliqSetUnknownProperty(item, u"command", command);
        hr = menu->InsertItem(nullptr, -1, item);
        if (FAILED(hr))
            return hr;
    }
    return menu->QueryInterface(IID_IItemCollection, ppvout);
}

HRESULT CTrelliqSupport::_lastChevron(REFIID riid, void** ppvout)
{
    if (!m_location)
        return E_POINTER;
    SHFILEINFOA info{};
    // With SHGFI_ATTR_SPECIFIED this field is input too: the shell is asked for this one attribute
    // and need not work out the others, which can be slow.
    info.dwAttributes = SFGAO_HASSUBFOLDER;
    const bool isKnown = SHGetFileInfoA(reinterpret_cast<LPCSTR>(m_location.get()), 0, &info, sizeof(info),
                                        SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED | SHGFI_PIDL) != 0;
    const bool hasSubfolders = isKnown && (info.dwAttributes & SFGAO_HASSUBFOLDER);
    CComPtr<IItemCollection> collection;
    if (FAILED(trelliqMakeItem(u"0", u"0", std::nullopt, &collection)) || !collection)
        return E_FAIL;
    // The answer is carried by the style alone; a location the shell can't describe counts as
    // having no sub-folders.
    trelliqSetLongProperty(collection, u"style", hasSubfolders ? 0 : kTrelliqStyleNoLastChevron);
    return collection->QueryInterface(riid, ppvout);
}

HRESULT CTrelliqSupport::_drivesButtonIcon(REFIID riid, void** ppvout)
{
    if (!m_location)
        return E_POINTER;
    SHFILEINFOA info{};
    // With SHGFI_PIDL the first argument is an item list and not a path, hence the cast. A call
    // that succeeds without an icon is treated as a failure.
    if (!SHGetFileInfoA(reinterpret_cast<LPCSTR>(m_location.get()), 0, &info, sizeof(info),
                        SHGFI_ICON | SHGFI_SMALLICON | SHGFI_PIDL) ||
        !info.hIcon)
        return E_FAIL;
    CComObject<CExtractIcon>* icon = nullptr;
    const HRESULT hr = CComObject<CExtractIcon>::CreateInstance(&icon);
    if (FAILED(hr)) {
        // An icon from SHGFI_ICON belongs to the caller; no other object has it yet on this path,
        // so it is destroyed here.
        DestroyIcon(info.hIcon);
        return hr;
    }
    CComPtr<IExtractIconA> held(static_cast<IExtractIconA*>(icon));
    icon->setIcons(nullptr, info.hIcon);
    return held->QueryInterface(riid, ppvout);
}

HRESULT CTrelliqSupport::InvokeCommand(LONG nPos) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CTrelliqPidl list;
        // A bad position and an absent host both give E_FAIL; otherwise the result is the host's.
        if (FAILED(lookupSegment(nPos, &list, nullptr)) || !m_host)
            return E_FAIL;
        return navigate(m_host, list.get());
    });
}

HRESULT CTrelliqSupport::GetInfoText(tagEUIObjectType uiObjType, BSTR* pBstr) noexcept
{
    if (!pBstr)
        return E_POINTER;
    *pBstr = nullptr;
    if (uiObjType != UIT_CONTEXT && uiObjType != UIT_ADDRESSEDIT)
        return E_NOTIMPL;
    return KvComCall([&]() -> HRESULT {
        std::string text;
        // Computer and C: make two items and take the address-bar form; C:\Users makes three and
        // takes the plain parsing form. Without a location, or when the name can't be read, the
        // text is empty.
        if (m_location && m_desktop) {
            // the address-bar form only for Computer and the like (one or two items)
            const SHGDNF flags = trelliqPidlCount(m_location.get()) >= 3
                                     ? SHGDNF(SHGDN_FORPARSING | SHGDN_FOREDITING)
                                     : SHGDNF(SHGDN_FORPARSING | SHGDN_FORADDRESSBAR | SHGDN_FOREDITING);
            STRRET name{};
            if (SUCCEEDED(m_desktop->GetDisplayNameOf(m_location.get(), flags, &name)))
                if (const auto whole = KvTextOfStrRet(&name, m_location.get()))
                    text = *whole; // never cut: a long path stays whole
        }
        *pBstr = KvBstrFromUtf8(text);
        return *pBstr ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CTrelliqSupport::ExecuteString(BSTR bstrExecString) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!bstrExecString || !m_desktop)
            return E_FAIL;
        LPITEMIDLIST parsed = nullptr;
        // Both input and output: it asks whether the entry is a folder, and the bit is still set
        // afterwards only if it is.
        ULONG attributes = SFGAO_FOLDER;
        if (SUCCEEDED(m_desktop->ParseDisplayName(0, nullptr, bstrExecString, nullptr, &parsed, &attributes)) &&
            parsed) {
            // Owns the parsed list from here, so each return below frees it.
            CTrelliqPidl list;
            list.attach(parsed);
            if (attributes & SFGAO_FOLDER)
                return navigate(m_host, list.get());
            // an existing entry that is no folder: opened as the desktop opens it
            const auto path = KvPathFromPidl(list.get());
            return path && KvShellOpenPath(*path) ? S_OK : E_FAIL;
        }
        return E_FAIL; // names nothing: nothing is opened
    });
}

HRESULT CTrelliqSupport::GetString(BSTR key, BSTR* value) noexcept
{
    // Texts come from the host alone; its result and its handling of key and value pass through
    // unchanged.
    if (!m_host)
        return E_NOTIMPL;
    return m_host->GetString(key, value);
}

HRESULT CTrelliqSupport::Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) noexcept
{
    if (pceltFetched)
        *pceltFetched = 0;
    if (celt > 0 && !rgelt)
        return E_POINTER;
    // A location or mode change ends the enumeration at once: names of the old segments are not
    // handed out, and Reset has to come first.
    if (!m_isFilled)
        return S_FALSE;
    ULONG handed = 0;
    // With 4 segments and the position at 3, a request for 2 hands out one name, sets the count to
    // 1 and returns S_FALSE. The strings are the caller's to free.
    while (handed < celt && m_position < m_segments.size()) {
        const std::u16string& name = m_segments[m_position].name;
        // One unit more for the terminator, which the memcpy does not bring: "Users" needs 6
        // units, 12 bytes.
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(char16_t)));
        // Names handed out before a failed allocation stay valid and counted; the position has not
        // passed the one that failed, so a later call can fetch it.
        if (!copy)
            break;
        std::memcpy(copy, name.data(), name.size() * sizeof(char16_t));
        copy[name.size()] = u'\0';
        rgelt[handed++] = copy;
        ++m_position;
    }
    if (pceltFetched)
        *pceltFetched = handed;
    return handed == celt ? S_OK : S_FALSE;
}

HRESULT CTrelliqSupport::Skip(ULONG celt) noexcept
{
    const std::size_t left = m_segments.size() - std::min(m_position, m_segments.size());
    // The step is held to what is left, so the position stops at the end: at 3 of 4, Skip(5) moves
    // to 4. A huge celt can't wrap it round.
    m_position += std::min<std::size_t>(celt, left);
    return m_position >= m_segments.size() ? S_FALSE : S_OK;
}

HRESULT CTrelliqSupport::Reset() noexcept
{
    return KvComCall([&]() -> HRESULT {
        // The one place that builds the segments; setLocation and setFileSystemMode just mark
        // them, so several changes in a row cost a single walk through the shell.
        if (!m_isFilled)
            _fillSegments();
        m_position = 0;
        return S_OK;
    });
}

HRESULT CTrelliqSupport::Clone(IEnumString** copy) noexcept
{
    // Cleared so that a caller who overlooks the result does not use a stray pointer.
    if (copy)
        *copy = nullptr;
    return E_NOTIMPL;
}

HRESULT CTrelliqSupport::InvokeItem(LONG) noexcept { return S_OK; }
