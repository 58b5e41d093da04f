// ArborelPidl: list arithmetic over ItemIdList.h, folders over ShellFolder.h.
#include "ArborelPidl.h"

#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>
#include <shell/ShellBind.h>
#include <shell/ShellFolder.h>
#include <shell/StrRet.h>

#include <QString>

#include <cstring>

// Small wrappers over the platform's item-id list functions sit beside helpers that bind folders,
// test and act on items, and recognise registered URL schemes. Lists returned by combinePidls,
// firstPidlItem and parentPidl are new allocations the caller must free, usually by handing them
// to a CPidl, while lastPidlItem points into its argument and must not be freed. pidlExists and
// invokeVerb work alike: split an absolute list into parent and last item, bind the parent, then
// ask that folder about the child. For URLs, isFrameworkUrl reads the registry and
// resolveFrameworkUrl passes the text to a COM object.
LPITEMIDLIST combinePidls(PCUIDLIST_RELATIVE first, PCUIDLIST_RELATIVE second) { return ILCombine(first, second); }

LPITEMIDLIST lastPidlItem(PCUIDLIST_RELATIVE list) { return ILFindLastID(list); }

LPITEMIDLIST firstPidlItem(PCUIDLIST_RELATIVE list) { return ILCloneFirst(list); }

LPITEMIDLIST parentPidl(PCUIDLIST_RELATIVE list)
{
    if (!list)
        return nullptr;
    LPITEMIDLIST copy = ILClone(list);
    // The cut happens in place, so it is made on the clone and the caller's list stays whole.
    if (copy)
        ILRemoveLastID(copy);
    return copy;
}

UINT pidlItemCount(PCUIDLIST_RELATIVE list) { return KvILCount(list); }

void replacePidl(CPidlHolder& holder, PCUIDLIST_RELATIVE list)
{
    // The held list is freed before list is read, so list must not point into the holder's own
    // list.
    holder.reset();
    if (list)
        holder.reset(ILClone(list));
}

std::optional<std::string> displayNameOf(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags)
{
    return KvDisplayNameOf(folder, item, flags);
}

HRESULT bindFromDesktop(PCIDLIST_ABSOLUTE list, IShellFolder** folder)
{
    return KvBindFromDesktop(list, folder);
}

HRESULT bindFromFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder)
{
    return KvBindFolder(parent, list, folder);
}

bool pidlExists(PCIDLIST_ABSOLUTE list)
{
    if (!list)
        return false;
    // The empty list is the desktop, which has no parent folder to ask.
    if (ILIsEmpty(list))
        return true;
    CPidl parent(parentPidl(list));
    CComPtr<IShellFolder> folder;
    if (FAILED(bindFromDesktop(parent.get(), &folder)))
        return false;
    PCUITEMID_CHILD last = ILFindLastID(list);
    // On input this flag asks the folder to check the item itself; the answer is the HRESULT, and
    // the returned attributes are not read.
    SFGAOF attributes = SFGAO_VALIDATE;
    return SUCCEEDED(folder->GetAttributesOf(1, &last, &attributes));
}

HRESULT invokeVerb(PCIDLIST_ABSOLUTE list, IShellFolder* desktop, HWND owner, const char* verb)
{
    if (!list || !desktop || !verb)
        return E_INVALIDARG;
    CComPtr<IContextMenu> menu;
    // With at most one item the desktop is the parent and nothing needs binding. A list of three
    // items binds the folder of the first two and asks it for the menu of the third.
    if (KvILCount(list) <= 1) {
        PCUITEMID_CHILD item = list;
        desktop->GetUIObjectOf(0, 1, &item, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu));
    } else {
        CPidl parent(parentPidl(list));
        CComPtr<IShellFolder> folder;
        if (SUCCEEDED(bindFromFolder(desktop, parent.get(), &folder))) {
            PCUITEMID_CHILD item = ILFindLastID(list);
            folder->GetUIObjectOf(0, 1, &item, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu));
        }
    }
    // The bind and menu calls above are not reported one by one; a failure leaves menu null and
    // ends here.
    if (!menu)
        return E_NOINTERFACE;
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.lpVerb = verb;
    info.nShow = 1; // SW_SHOWNORMAL
    return menu->InvokeCommand(&info);
}

HRESULT isKnownFolderClass(PCUITEMID_CHILD child, IShellFolder* folder)
{
    CComPtr<IShellFolder> bound;
    if (!child || !folder || FAILED(bindFromFolder(folder, child, &bound)))
        return E_FAIL;
    CComQIPtr<IPersist> persist(bound);
    CLSID clsid{};
    if (!persist || FAILED(persist->GetClassID(&clsid)))
        return E_FAIL;
    // Both answers are success codes, so a caller must compare with 0; SUCCEEDED cannot tell them
    // apart.
    if (clsid == CLSID_Printers || clsid == CLSID_FolderShortcut || clsid == CLSID_ShellFSFolder)
        return 0;
    return 1;
}

bool isFolderShortcut(PCIDLIST_ABSOLUTE) { return false; }

bool resolveFolderShortcut(CPidlHolder&) { return false; }

bool isVistaOrLater() { return true; }

bool isFrameworkUrl(const std::u16string& text)
{
    const std::string narrow = utf16ToUtf8(text);
    const std::size_t colon = narrow.find("://");
    if (colon == std::string::npos || colon == 0 || colon > 31)
        return false;
    const std::string scheme = narrow.substr(0, colon);
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, scheme.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return false;
    char value[64] = {};
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG rc = RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    // The registry does not promise a terminator, so the last byte is checked before strcmp reads
    // the buffer.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > sizeof(value) ||
        value[size - 1] != '\0')
        return false;
    return std::strcmp(value, "URL:Omnivell Protocol") == 0;
}

namespace {

inline constexpr CLSID CLSID_FrameworkUrlResolver = KvGuid("{83CDD392-BEB3-4193-899E-DEA56C017C21}");

} // namespace

// The reserved methods hold vtable slots so that Resolve keeps its position; removing or
// reordering them would send the call to another method.
KV_DEFINE_IID(IFrameworkUrlResolver, "1CCA1BA7-D60E-40D7-8CD8-7CA8E4BF4DB9")
struct IFrameworkUrlResolver : IUnknown {
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Resolve(LONG reserved, BSTR url, LONG flags, BSTR* resolved) = 0;

protected:
    ~IFrameworkUrlResolver() = default;
};

HRESULT resolveFrameworkUrl(BSTR url, BSTR* resolved)
{
    if (!resolved)
        return E_POINTER;
    *resolved = nullptr;
    CComPtr<IFrameworkUrlResolver> resolver;
    const HRESULT hr = CoCreateInstance(CLSID_FrameworkUrlResolver, nullptr, CLSCTX_ALL, IID_IFrameworkUrlResolver,
                                        reinterpret_cast<void**>(&resolver));
    // Success without an object becomes E_FAIL, so the caller does not take a null resolver for an
    // answer.
    if (FAILED(hr) || !resolver)
        return FAILED(hr) ? hr : E_FAIL;
    return resolver->Resolve(0, url, 0, resolved);
}

BSTR pidlToBytes(PCUIDLIST_RELATIVE list)
{
    return KvPidlToBytes(list);
}
