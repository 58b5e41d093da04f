// ShellBind: binding folders, display names and list bytes for the shell controls.
#include "ShellBind.h"

#include "ItemIdList.h"
#include "ShellFolder.h"
#include "StrRet.h"

#include <com/ComPtr.h>

// Steps the shell controls share for reaching folders, names and list bytes. The desktop variant
// fetches the root folder and hands over to the parent variant, and both clear the out pointer
// before a later step can fail.
HRESULT KvBindFolder(IShellFolder* parent, PCUIDLIST_RELATIVE list, IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    if (!parent || !list)
        return E_FAIL;
    // An empty list means the parent itself, so the caller gets another reference to it and no
    // bind takes place.
    if (ILIsEmpty(list))
        return parent->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(folder));
    return parent->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
}

HRESULT KvBindFromDesktop(PCUIDLIST_RELATIVE list, IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    CComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return E_FAIL;
    return KvBindFolder(desktop, list, folder);
}

std::optional<std::string> KvDisplayNameOf(IShellFolder* folder, PCUITEMID_CHILD item, SHGDNF flags)
{
    if (!folder || !item)
        return std::nullopt;
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(item, flags, &name)))
        return std::nullopt;
    return KvTextOfStrRet(&name, item);
}

BSTR KvPidlToBytes(PCUIDLIST_RELATIVE list)
{
    if (!list)
        return nullptr;
    // The length is passed explicitly because a list is binary and may hold zero bytes before its
    // end.
    return SysAllocStringByteLen(reinterpret_cast<const char*>(list), ILGetSize(list));
}
