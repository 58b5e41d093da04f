// The folders of our namespace: desktop, Computer, the empty virtual folders,
// volumes and file-system folders, one class keyed by its absolute list.
#include "ShellFolder.h"

#include "ChangeNotify.h"
#include "DataObject.h"
#include "DropTarget.h"
#include "EnumIDList.h"
#include "ShellCompare.h"
#include "ShellContextMenu.h"
#include "ShellItemInfo.h"
#include "ShellItem_p.h"
#include "ShellPaths.h"
#include "StrRet.h"

#include <DirIterator.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <TextConv.h>
#include <com/ComObject.h>

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Maps errno to a Win32 code and wraps that as an HRESULT; the path goes along as context for the
// mapping.
HRESULT hrFromErrno(int err, const std::string& path)
{
    return HRESULT_FROM_WIN32(win32ErrorFromErrno(err, path.c_str()));
}

CPidl combine(PCIDLIST_ABSOLUTE folder, PCUIDLIST_RELATIVE item) { return CPidl(ILCombine(folder, item)); }

// Whether an absolute list names a folder we can open.
HRESULT checkIsFolder(const CResolvedItem& item)
{
    // Only entries are checked on disk; the desktop, virtual folders and volumes pass as they are.
    if (item.kind != CResolvedItem::Kind::Entry)
        return S_OK;
    // stat follows links, so a link to a folder can be opened like the folder.
    struct stat st {};
    if (::stat(item.path.c_str(), &st) != 0)
        return hrFromErrno(errno, item.path);
    return S_ISDIR(st.st_mode) ? S_OK : HRESULT_FROM_WIN32(ERROR_DIRECTORY);
}

// One class serves every place in the namespace, and its methods switch on m_item.kind. init sets
// the list, the resolved item and the comparer together, and the other methods rely on it having
// succeeded. Folders are made through createFolder, which BindToObject uses as well, so a child is
// an object of this same class. Enumeration, renaming and parsing work on the folder's path, while
// menus, data objects and drop targets are built from absolute lists.
class CShellFolder : public CComObjectRoot, public IShellFolder, public IPersistFolder2 {
public:
    BEGIN_COM_MAP(CShellFolder)
        COM_INTERFACE_ENTRY(IShellFolder)
        COM_INTERFACE_ENTRY(IPersistFolder2)
        COM_INTERFACE_ENTRY(IPersistFolder)
        COM_INTERFACE_ENTRY(IPersist)
    END_COM_MAP()

    HRESULT init(PCIDLIST_ABSOLUTE pidl)
    {
        // Resolving and cloning come before the members change, so a bad list given to Initialize
        // leaves the folder as it was.
        const auto item = kvResolveItem(pidl);
        if (!item)
            return E_INVALIDARG;
        CPidl copy(ILClone(pidl));
        if (!copy)
            return E_OUTOFMEMORY;
        m_pidl = std::move(copy);
        m_item = *item;
        // Outside the file system the comparer gets an empty path, which keeps it from looking for
        // items on disk.
        m_comparer = std::make_unique<CShellItemComparer>(isFileSystem() ? m_item.path : std::string());
        return S_OK;
    }

    // IShellFolder
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPCWSTR displayName, ULONG* eaten, LPITEMIDLIST* pidl,
                             ULONG* attributes) noexcept override
    {
        try {
            if (!pidl)
                return E_POINTER;
            *pidl = nullptr;
            if (!displayName)
                return E_INVALIDARG;
            const std::string text = utf16ToUtf8(displayName);
            CPidl relative;
            const HRESULT hr = parse(text, relative);
            if (FAILED(hr))
                return hr;
            // attributes carries the question in and the answer out. If the query fails, the parse
            // still succeeds and the caller's bits stay unchanged.
            if (attributes && *attributes) {
                CPidl absolute = combine(m_pidl.get(), relative.get());
                SFGAOF asked = *attributes;
                if (SUCCEEDED(KvAttributesOf(absolute.get(), &asked)))
                    *attributes = asked;
            }
            // A name is taken whole or not at all, so the count is its full length in UTF-16
            // units.
            if (eaten)
                *eaten = ULONG(std::u16string_view(displayName).size());
            *pidl = relative.release();
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT EnumObjects(HWND, SHCONTF flags, IEnumIDList** items) noexcept override
    {
        try {
            if (!items)
                return E_POINTER;
            *items = nullptr;
            std::vector<CPidl> found;
            const HRESULT hr = list(flags, found);
            if (FAILED(hr))
                return hr;
            // The listing is complete before the enumerator is made, so it walks a snapshot and
            // later changes on disk do not show in it.
            return KvCreateEnumIDList(std::move(found), items);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx*, REFIID riid, void** object) noexcept override
    {
        try {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            if (!pidl)
                return E_INVALIDARG;
            // The list may be several levels deep. It is joined to this folder's own list and
            // resolved in one step, with no folder objects made for the levels between.
            CPidl absolute = combine(m_pidl.get(), pidl);
            if (!absolute)
                return E_OUTOFMEMORY;
            return createFolder(absolute.get(), riid, object);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** object) noexcept override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }

    // Compares the first ids with this folder's comparer and goes deeper only on a tie. Negative,
    // zero and positive orders come back in the code part of a success HRESULT, so failures remain
    // distinguishable.
    HRESULT CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) noexcept override
    {
        try {
            if (!a || !b)
                return E_INVALIDARG;
            const bool isCanonical = (lParam & SHCIDS_CANONICALONLY) != 0;
            const int first = m_comparer->compareFirst(a, b, isCanonical);
            if (first != 0)
                return codeOf(first);
            PCUIDLIST_RELATIVE restA = ILGetNext(a), restB = ILGetNext(b);
            const bool endA = ILIsEmpty(restA), endB = ILIsEmpty(restB);
            // The shorter list goes first: a folder against the same folder plus a child gives -1,
            // and two lists that end together give 0.
            if (endA || endB)
                return codeOf(endA == endB ? 0 : (endA ? -1 : 1));
            // equal first items: the rest is compared by the folder they lie in
            CPidl firstItem(ILCloneFirst(a));
            IShellFolder* child = nullptr;
            // The rest must be compared by the child folder, because telling folders from files
            // needs that folder's path. If the child cannot be bound, for example because it is
            // gone, the error is returned in place of an order.
            HRESULT hr = BindToObject(firstItem.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&child));
            if (FAILED(hr))
                return hr;
            hr = child->CompareIDs(lParam, restA, restB);
            child->Release();
            return hr;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT CreateViewObject(HWND owner, REFIID riid, void** object) noexcept override;

    HRESULT GetAttributesOf(UINT count, PCUITEMID_CHILD* items, SFGAOF* inOut) noexcept override
    {
        try {
            if (!inOut || (count && !items))
                return E_POINTER;
            // The result starts as the bits asked for and loses those an item lacks. Asked for
            // copy and delete, with a second item that allows only copy, it ends as copy.
            SFGAOF result = *inOut;
            // No items means the question is about this folder itself.
            if (count == 0)
                return KvAttributesOf(m_pidl.get(), inOut);
            for (UINT i = 0; i < count; ++i) {
                CPidl absolute = combine(m_pidl.get(), items[i]);
                // Each item is asked the full original question; *inOut is written only after all
                // of them have answered, so a failure leaves it unchanged.
                SFGAOF one = *inOut;
                const HRESULT hr = KvAttributesOf(absolute.get(), &one);
                if (FAILED(hr))
                    return hr;
                result &= one;
            }
            *inOut = result;
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD* items, REFIID riid, UINT*,
                          void** object) noexcept override;

    HRESULT GetDisplayNameOf(PCUITEMID_CHILD item, SHGDNF flags, STRRET* name) noexcept override
    {
        try {
            if (!name)
                return E_POINTER;
            CPidl absolute = combine(m_pidl.get(), item);
            // This is the overload that takes an absolute list. The one that takes a folder calls
            // this method, so using it here would never end.
            const auto text = KvDisplayNameOf(absolute.get(), flags);
            if (!text)
                return E_INVALIDARG;
            return KvStrRetFromText(*text, name);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT SetNameOf(HWND owner, PCUITEMID_CHILD item, LPCWSTR name, SHGDNF, PITEMID_CHILD* newItem) noexcept override
    {
        try {
            if (newItem)
                *newItem = nullptr;
            const HRESULT hr = rename(item, name, newItem);
            // The message appears only when the caller gave an owner window; without one the
            // failure is reported by the HRESULT alone.
            if (FAILED(hr) && owner)
                tellRenameFailed(item, hr);
            return hr;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // IPersistFolder2
    HRESULT GetClassID(CLSID* clsid) noexcept override
    {
        if (!clsid)
            return E_POINTER;
        // Volumes and file-system folders share one class id; a virtual folder reports its own.
        switch (m_item.kind) {
        case CResolvedItem::Kind::Desktop:
            *clsid = CLSID_ShellDesktop;
            break;
        case CResolvedItem::Kind::Virtual:
            *clsid = m_item.clsid;
            break;
        default:
            *clsid = CLSID_ShellFSFolder;
            break;
        }
        return S_OK;
    }
    HRESULT Initialize(PCIDLIST_ABSOLUTE pidl) noexcept override
    {
        try {
            return init(pidl);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT GetCurFolder(PIDLIST_ABSOLUTE* pidl) noexcept override
    {
        if (!pidl)
            return E_POINTER;
        *pidl = ILClone(m_pidl.get());
        return *pidl ? S_OK : E_OUTOFMEMORY;
    }

    // Checks that the list resolves to something that can be opened, then makes the object and
    // queries it for the wanted interface.
    static HRESULT createFolder(PCIDLIST_ABSOLUTE pidl, REFIID riid, void** object)
    {
        const auto item = kvResolveItem(pidl);
        if (!item)
            return E_INVALIDARG;
        // Checked before the object is made, so a plain file does not get a folder object.
        if (const HRESULT hr = checkIsFolder(*item); FAILED(hr))
            return hr;
        CComObject<CShellFolder>* made = nullptr;
        HRESULT hr = CComObject<CShellFolder>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // This reference holds the object through init and QueryInterface. The Release below gives
        // it up: after success the caller's reference remains, after a failure the object is
        // destroyed.
        made->AddRef();
        hr = made->init(pidl);
        if (SUCCEEDED(hr))
            hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }

private:
    bool isFileSystem() const
    {
        return m_item.kind == CResolvedItem::Kind::Volume || m_item.kind == CResolvedItem::Kind::Entry;
    }

    // The order sits in the low 16 bits: -1 becomes 0x0000FFFF, still a success code, which the
    // caller reads back as a signed short.
    static HRESULT codeOf(int order) { return MAKE_HRESULT(SEVERITY_SUCCESS, 0, USHORT(short(order))); }

    // Turns text into a list relative to this folder. What is accepted depends on the kind: the
    // desktop takes "::" class ids and paths, Computer takes absolute paths, and file-system
    // folders take names below themselves.
    HRESULT parse(const std::string& text, CPidl& relative) const
    {
        if (text.empty())
            return E_INVALIDARG;
        switch (m_item.kind) {
        case CResolvedItem::Kind::Desktop: {
            if (text.rfind("::", 0) == 0) {
                // The two colons are cut off before the GUID is read, and only the four known
                // virtual folders are accepted.
                const auto clsid = KvGuidFromString(std::string_view(text).substr(2));
                if (!clsid || (*clsid != CLSID_MyComputer && *clsid != CLSID_NetworkPlaces &&
                               *clsid != CLSID_ControlPanel && *clsid != CLSID_Printers))
                    return E_INVALIDARG;
                relative.reset(KvMakeVirtualFolderItem(*clsid));
                return relative ? S_OK : E_OUTOFMEMORY;
            }
            LPITEMIDLIST absolute = nullptr;
            const HRESULT hr = KvPidlFromPath(text, &absolute, true);
            // Ownership is taken before hr is returned. The desktop is the root, so an absolute
            // list is also the relative one here.
            relative.reset(absolute);
            return hr;
        }
        case CResolvedItem::Kind::Virtual: {
            // Of the virtual folders only Computer can parse, and only a path that starts at the
            // root.
            if (m_item.clsid != CLSID_MyComputer || text.front() != '/')
                return E_INVALIDARG;
            LPITEMIDLIST absolute = nullptr;
            const HRESULT hr = KvPidlFromPath(text, &absolute, true);
            if (FAILED(hr))
                return hr;
            CPidl owned(absolute);
            // The first id is Computer itself and is skipped. The remainder is cloned because it
            // points into the list that owned frees on return.
            relative.reset(ILClone(ILGetNext(owned.get()))); // below Computer
            return relative ? S_OK : E_OUTOFMEMORY;
        }
        case CResolvedItem::Kind::Volume:
        case CResolvedItem::Kind::Entry: {
            // An absolute path is not a name relative to this folder and is refused before
            // joining.
            if (text.front() == '/')
                return E_INVALIDARG;
            LPITEMIDLIST absolute = nullptr;
            const HRESULT hr = KvPidlFromPath(PathRules::joinPath(m_item.path, text), &absolute, true);
            if (FAILED(hr))
                return hr;
            CPidl owned(absolute);
            // ".." may leave the folder: only what lies below it is a relative name here
            PCUIDLIST_RELATIVE below = ILFindChild(m_pidl.get(), owned.get());
            // Null means the path ended up outside this folder, and an empty rest means it named
            // the folder itself; neither is a child.
            if (!below || ILIsEmpty(below))
                return E_INVALIDARG;
            relative.reset(ILClone(below));
            return relative ? S_OK : E_OUTOFMEMORY;
        }
        }
        return E_INVALIDARG;
    }

    // Gathers the children that match flags, as ids relative to this folder and in no sorted order
    // of its own; CompareIDs is there for sorting.
    HRESULT list(SHCONTF flags, std::vector<CPidl>& found) const
    {
        switch (m_item.kind) {
        case CResolvedItem::Kind::Desktop:
            // The four virtual folders count as folders, so a request for non-folders alone
            // succeeds with an empty result.
            if (flags & SHCONTF_FOLDERS)
                for (const CLSID* c : {&CLSID_MyComputer, &CLSID_NetworkPlaces, &CLSID_ControlPanel, &CLSID_Printers})
                    found.emplace_back(KvMakeVirtualFolderItem(*c));
            return S_OK;
        case CResolvedItem::Kind::Virtual:
            // Computer lists the mounted volumes; the other virtual folders are empty and still
            // answer S_OK.
            if (m_item.clsid == CLSID_MyComputer && (flags & SHCONTF_FOLDERS))
                for (const CVolumeInfo& volume : CVolumeTable::defaultTable()->listVolumes())
                    found.emplace_back(KvMakeVolumeItem(volume.mountPoint));
            return S_OK;
        case CResolvedItem::Kind::Volume:
        case CResolvedItem::Kind::Entry: {
            std::vector<CDirEntry> entries;
            DWORD error = 0;
            // HRESULT_FROM_WIN32(0) would be S_OK, so a failure without a code is given a general
            // error and does not pass for an empty folder.
            if (!CDirReader::readAll(m_item.path, entries, &error))
                return HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
            for (const CDirEntry& entry : entries) {
                if (entry.isHidden() && !(flags & SHCONTF_INCLUDEHIDDEN))
                    continue;
                // A directory needs SHCONTF_FOLDERS and everything else SHCONTF_NONFOLDERS, so
                // passing neither flag lists nothing.
                if (!(flags & (entry.isDirectory() ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)))
                    continue;
                found.emplace_back(KvMakeFileSystemItem(entry.name));
            }
            return S_OK;
        }
        }
        return E_FAIL;
    }

    HRESULT rename(PCUITEMID_CHILD item, LPCWSTR name, PITEMID_CHILD* newItem);
    void tellRenameFailed(PCUITEMID_CHILD item, HRESULT hr) const;

    // Absolute list of this folder, an own copy; children's ids are joined to it wherever an
    // absolute list is needed.
    CPidl m_pidl;
    // What m_pidl resolved to when init ran; the path in it is not refreshed if the folder is
    // renamed later.
    CResolvedItem m_item;
    std::unique_ptr<CShellItemComparer> m_comparer;
};
} // namespace

// Checks the item and the new name, renames on disk, then announces the change. The user is told
// of failures by SetNameOf, not here.
HRESULT CShellFolder::rename(PCUITEMID_CHILD item, LPCWSTR name, PITEMID_CHILD* newItem)
{
    if (!item || !name)
        return E_INVALIDARG;
    const auto child = KvReadItem(item);
    // The item must be exactly one file-system id directly in this folder; a longer list would
    // name something further down.
    if (!isFileSystem() || !child || child->kind != ShellItemKind::FileSystem || !ILIsEmpty(ILGetNext(item)))
        return E_INVALIDARG;
    const std::string newName = utf16ToUtf8(name);
    if (!KvIsSingleNameComponent(newName))
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // The new id is built before the disk is touched, so running out of memory here cannot leave a
    // renamed file reported as failed.
    CPidl renamed(KvMakeFileSystemItem(newName));
    if (!renamed)
        return E_OUTOFMEMORY;
    // An unchanged name succeeds without a rename or a notification, and the caller still gets an
    // id back.
    if (newName != child->payload) {
        const std::string from = PathRules::joinPath(m_item.path, child->payload);
        const std::string to = PathRules::joinPath(m_item.path, newName);
        // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step as the
        // rename, so no file can appear between a check and the move and be overwritten.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // errno is saved at once, since later calls may change it.
            const int err = errno;
            return err == EEXIST ? HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) : hrFromErrno(err, from);
        }
        CPidl oldAbsolute = combine(m_pidl.get(), item);
        CPidl newAbsolute = combine(m_pidl.get(), renamed.get());
        struct stat st {};
        // Asked of the new path because the old one no longer exists; it chooses between the
        // folder and the item notification.
        const bool isFolder = ::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        SHChangeNotify(isFolder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, SHCNF_IDLIST, oldAbsolute.get(),
                       newAbsolute.get());
    }
    if (newItem)
        *newItem = renamed.release();
    return S_OK;
}

void CShellFolder::tellRenameFailed(PCUITEMID_CHILD item, HRESULT hr) const
{
    // The item may be the very reason for the failure, so an unreadable one simply shows an empty
    // name.
    const auto child = KvReadItem(item);
    const std::string oldName = child ? std::string(child->payload) : std::string();
    std::string why;
    // These two codes come from rename itself and get their own wording. For others HRESULT_CODE
    // takes the Win32 code back out, so 0x80070005 looks up message 5.
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_NAME))
        why = "A name may not hold \"/\", be empty, or be \".\" or \"..\".";
    else if (hr == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS))
        why = "An item of that name already exists.";
    else
        why = win32ErrorMessage(DWORD(HRESULT_CODE(hr)));
    const std::string text = "Cannot rename \"" + fromQString(toQString(oldName)) + "\". " + why;
    KvMessageBox(text.c_str(), "Rename", MB_OK | MB_ICONERROR);
}

HRESULT CShellFolder::CreateViewObject(HWND, REFIID riid, void** object) noexcept
{
    try {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IDropTarget) {
            // Files can be dropped only where there is a real directory behind the folder.
            if (!isFileSystem())
                return E_NOINTERFACE;
            IDropTarget* target = nullptr;
            const HRESULT hr = KvCreateFolderDropTarget(m_pidl.get(), &target);
            *object = target;
            return hr;
        }
        return E_NOINTERFACE;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CShellFolder::GetUIObjectOf(HWND, UINT count, PCUITEMID_CHILD* items, REFIID riid, UINT*,
                                    void** object) noexcept
{
    try {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (count == 0 || !items)
            return E_INVALIDARG;
        std::vector<CPidl> absolute;
        // All items must resolve: one bad item fails the whole request, so a menu or data object
        // never covers just part of the selection.
        for (UINT i = 0; i < count; ++i) {
            CPidl one = combine(m_pidl.get(), items[i]);
            if (!one || !kvResolveItem(one.get()))
                return E_INVALIDARG;
            absolute.push_back(std::move(one));
        }
        // Each branch below uses up the absolute lists and returns, so at most one object is made
        // per call.
        if (riid == IID_IContextMenu) {
            IContextMenu* menu = nullptr;
            const HRESULT hr = KvCreateShellContextMenu(std::move(absolute), &menu);
            *object = menu;
            return hr;
        }
        if (riid == IID_IDataObject) {
            IDataObject* data = nullptr;
            const HRESULT hr = KvCreateDataObject(std::move(absolute), &data);
            *object = data;
            return hr;
        }
        if (riid == IID_IDropTarget) {
            // A drop has a single destination.
            if (count != 1)
                return E_INVALIDARG;
            const auto item = kvResolveItem(absolute.front().get());
            if (item->kind != CResolvedItem::Kind::Volume && item->kind != CResolvedItem::Kind::Entry)
                return E_NOINTERFACE;
            // An entry may be a plain file; the disk is asked before a drop target is made for it.
            if (const HRESULT hr = checkIsFolder(*item); FAILED(hr))
                return hr;
            IDropTarget* target = nullptr;
            const HRESULT hr = KvCreateFolderDropTarget(absolute.front().get(), &target);
            *object = target;
            return hr;
        }
        return E_NOINTERFACE;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT SHGetDesktopFolder(IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    try {
        // The desktop goes through createFolder like other folders, so each call makes a new
        // object and the caller owns its reference.
        return CShellFolder::createFolder(reinterpret_cast<PCIDLIST_ABSOLUTE>("\0\0"), IID_IShellFolder,
                                          reinterpret_cast<void**>(folder));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Binds from an absolute list without needing a parent folder, unlike the overload that takes one.
// Exceptions end here and become an error code.
HRESULT KvBindFolder(PCIDLIST_ABSOLUTE pidl, IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    if (!pidl)
        return E_INVALIDARG;
    try {
        return CShellFolder::createFolder(pidl, IID_IShellFolder, reinterpret_cast<void**>(folder));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

int SHMapPIDLToSystemImageListIndex(IShellFolder* folder, PCUITEMID_CHILD child, int* openIndex)
{
    // Set first, so that the early returns below leave a defined value.
    if (openIndex)
        *openIndex = -1;
    if (!folder || !child)
        return -1;
    IPersistFolder2* persist = nullptr;
    // The child's absolute list is needed for the icon, and a folder tells where it lies only
    // through IPersistFolder2; one without that interface gives -1.
    if (FAILED(folder->QueryInterface(IID_IPersistFolder2, reinterpret_cast<void**>(&persist))))
        return -1;
    PIDLIST_ABSOLUTE parent = nullptr;
    const HRESULT hr = persist->GetCurFolder(&parent);
    persist->Release();
    if (FAILED(hr))
        return -1;
    CPidl owned(parent);
    CPidl absolute = combine(owned.get(), child);
    const int index = KvIconIndexOf(absolute.get(), false);
    // The open icon is asked for only when the normal one was found; otherwise *openIndex stays
    // -1.
    if (openIndex && index >= 0)
        *openIndex = KvIconIndexOf(absolute.get(), true);
    return index;
}

HRESULT SHGetRealIDL(IShellFolder* folder, PCUITEMID_CHILD child, PITEMID_CHILD* real)
{
    if (!real)
        return E_POINTER;
    *real = nullptr;
    if (!folder || !child)
        return E_INVALIDARG;
    *real = ILClone(child);
    return *real ? S_OK : E_OUTOFMEMORY;
}

namespace {

// The process's "show hidden items" setting (off, as file managers start);
// owned by the shell layer, changed only through SHGetSetSettings.
std::atomic<bool>& showAllObjectsSetting()
{
    // Built on the first call and shared by the two functions below; being atomic, it can be read
    // on one thread while another sets it.
    static std::atomic<bool> s_showAll{false};
    return s_showAll;
}

} // namespace

void SHGetSettings(SHELLFLAGSTATE* state, DWORD mask)
{
    // A field is written only when its mask bit is set, so the rest of the caller's structure
    // stays as it was. Listing a folder does not consult this setting; it goes by
    // SHCONTF_INCLUDEHIDDEN.
    if (state && (mask & SSF_SHOWALLOBJECTS))
        state->fShowAllObjects = showAllObjectsSetting().load() ? TRUE : FALSE;
}

void SHGetSetSettings(SHELLSTATE* state, DWORD mask, BOOL set)
{
    if (!state || !(mask & SSF_SHOWALLOBJECTS))
        return;
    // A nonzero set stores the caller's value, with any nonzero field counting as on; zero reads
    // the setting back into the same field.
    if (set)
        showAllObjectsSetting().store(state->fShowAllObjects != FALSE);
    else
        state->fShowAllObjects = showAllObjectsSetting().load() ? TRUE : FALSE;
}
