// Our context menu: entries by what the items allow, verbs carried out here.
#include "ShellContextMenu.h"

#include "DataObject.h"
#include "FileOperation.h"
#include "ShellFolder.h"
#include "ShellItemInfo.h"
#include "ShellItem_p.h"
#include "ShellPaths.h"
#include "ShellUi.h"

#include <PathRules.h>
#include <TextConv.h>
#include <com/ComObject.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include <cstring>

namespace {
// One row ties a command offset to its verb, its menu text and its help text.
struct CVerb {
    UINT offset;
    const char* verb;
    const char* text;
    const char* help;
};
// QueryContextMenu, InvokeCommand and GetCommandString all read this table. An offset that
// QueryContextMenu adds must have a row here, because the menu text is taken from the row without
// a null test.
constexpr CVerb kVerbs[] = {
    {kShellMenuOpen, "open", "&Open", "Opens the item with its application."},
    {kShellMenuOpenContaining, "opencontaining", "Open &Containing Folder", "Opens the folder that holds the item."},
    {kShellMenuCut, "cut", "Cu&t", "Moves the items to the clipboard, to be pasted elsewhere."},
    {kShellMenuCopy, "copy", "&Copy", "Copies the items to the clipboard."},
    {kShellMenuPaste, "paste", "&Paste", "Pastes the files on the clipboard into this folder."},
    {kShellMenuDelete, "delete", "&Delete", "Moves the items to the Trash."},
    {kShellMenuRename, "rename", "Rena&me", "Gives the item a new name."},
    {kShellMenuProperties, "properties", "P&roperties", "Shows the item's properties."},
};
// toClipboard writes both marks and paste reads both, so a cut made by another program is
// recognised by either one.
constexpr const char* kGnomeCopied = "x-special/gnome-copied-files";
constexpr const char* kKdeCut = "application/x-kde-cutselection";

const CVerb* verbOfOffset(UINT offset)
{
    for (const CVerb& v : kVerbs)
        if (v.offset == offset)
            return &v;
    return nullptr;
}

// Case is ignored, so "Copy" and "copy" find the same row. The name must not be null;
// InvokeCommand treats a null verb as offset 0 and does not come here with it.
const CVerb* verbOfName(const char* name)
{
    for (const CVerb& v : kVerbs)
        if (::strcasecmp(v.verb, name) == 0)
            return &v;
    return nullptr;
}

// Without a running QGuiApplication there is no clipboard to ask, and the answer is false. Either
// a uri-list or our own item-id lists count as files.
bool clipboardHasFiles()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QMimeData* mime = app ? QGuiApplication::clipboard()->mimeData() : nullptr;
    return mime && (mime->hasFormat(QString::fromLatin1(kUriListMimeType)) ||
                    mime->hasFormat(QString::fromLatin1(kKvItemIdListMimeType)));
}

// The menu over a fixed set of items. KvCreateShellContextMenu calls init once, QueryContextMenu
// then fills the caller's menu, and InvokeCommand turns an offset or verb into a call of run.
// m_items and m_resolved run in parallel: the same index means the same item in both.
class CShellContextMenu : public CComObjectRoot, public IContextMenu {
public:
    BEGIN_COM_MAP(CShellContextMenu)
        COM_INTERFACE_ENTRY(IContextMenu)
    END_COM_MAP()

    void init(std::vector<CPidl> items)
    {
        m_items = std::move(items);
        for (const CPidl& item : m_items) {
            // An item that does not resolve still takes a slot with a default entry, which keeps
            // both vectors the same length.
            auto resolved = kvResolveItem(item.get());
            m_resolved.push_back(resolved ? *resolved : CResolvedItem{});
        }
    }

    HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) noexcept override
    {
        try {
            if (!KvMenuOf(menu) || idCmdFirst > idCmdLast)
                return E_INVALIDARG;
            const SFGAOF attributes = commonAttributes();
            const bool hasPaths = allHavePaths();
            const bool single = m_items.size() == 1;
            // The entries are gathered first and inserted afterwards, so that separators can be
            // dropped before the caller's menu is touched.
            std::vector<std::pair<UINT, UINT>> entries; // offset, state; offset ~0u: separator
            auto add = [&](UINT offset, bool when, UINT state = MF_ENABLED) {
                // The id must fit the caller's range: with idCmdFirst 100 and idCmdLast 103,
                // offsets 0 to 3 fit, while Delete (offset 5, id 105) is left out.
                if (when && idCmdFirst + offset <= idCmdLast)
                    entries.emplace_back(offset, state);
            };
            // A separator is added only after a real entry, so the menu never starts with one and
            // never shows two in a row, even when a whole group is missing.
            auto separator = [&] {
                if (!entries.empty() && entries.back().first != ~0u)
                    entries.emplace_back(~0u, 0);
            };
            add(kShellMenuOpen, hasPaths, MF_DEFAULT);
            if (!(flags & CMF_DEFAULTONLY)) {
                add(kShellMenuOpenContaining, hasPaths && allAre(CResolvedItem::Kind::Entry));
                separator();
                add(kShellMenuCut, hasPaths && (attributes & SFGAO_CANMOVE));
                add(kShellMenuCopy, hasPaths && (attributes & SFGAO_CANCOPY));
                // Paste needs one target that takes drops. It stays visible but grayed while the
                // clipboard holds no files.
                add(kShellMenuPaste, single && hasPaths && (attributes & SFGAO_DROPTARGET),
                    clipboardHasFiles() ? MF_ENABLED : MF_GRAYED);
                separator();
                add(kShellMenuDelete, hasPaths && (attributes & SFGAO_CANDELETE));
                add(kShellMenuRename, single && (flags & CMF_CANRENAME) && (attributes & SFGAO_CANRENAME));
                separator();
                add(kShellMenuProperties, single && hasPaths);
            }
            // The last group may have added nothing, which would leave a separator at the end.
            while (!entries.empty() && entries.back().first == ~0u)
                entries.pop_back();
            UINT position = indexMenu;
            UINT highest = 0;
            bool any = false;
            for (const auto& [offset, state] : entries) {
                if (offset == ~0u) {
                    InsertMenuA(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
                    continue;
                }
                // The item carries idCmdFirst plus the offset, but InvokeCommand expects the
                // offset alone: with idCmdFirst 100, Copy has id 103 and the caller passes back 3.
                InsertMenuA(menu, position++, MF_BYPOSITION | MF_STRING | state, idCmdFirst + offset,
                            verbOfOffset(offset)->text);
                highest = std::max(highest, offset);
                any = true;
            }
            // The code part of the result is the highest offset used plus one, not the number of
            // entries. With Properties (7) shown it is 8, so the caller's own ids can start at
            // idCmdFirst + 8; an empty menu gives 0.
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, any ? USHORT(highest + 1) : 0);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override
    {
        try {
            if (!info)
                return E_INVALIDARG; // a null verb is the integer offset 0
            // lpVerb is either a small integer in pointer form or a real string pointer;
            // IS_INTRESOURCE tells the two apart before the pointer is read as text.
            const CVerb* verb = IS_INTRESOURCE(info->lpVerb)
                                    ? verbOfOffset(UINT(reinterpret_cast<UINT_PTR>(info->lpVerb)))
                                    : verbOfName(info->lpVerb);
            if (!verb)
                return E_INVALIDARG;
            return run(verb->offset, info->hwnd);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // idCmd is the offset, without idCmdFirst. An unknown offset is refused first, so a validate
    // request that reaches its own test can simply answer S_OK.
    HRESULT GetCommandString(UINT_PTR idCmd, UINT type, UINT*, char* name, UINT cchMax) noexcept override
    {
        const CVerb* verb = verbOfOffset(UINT(idCmd));
        if (!verb)
            return E_INVALIDARG;
        if (type == GCS_VALIDATEA || type == GCS_VALIDATEW)
            return S_OK;
        if (!name || cchMax == 0)
            return E_INVALIDARG;
        const bool isHelp = type == GCS_HELPTEXTA || type == GCS_HELPTEXTW;
        const std::string text = isHelp ? verb->help : verb->verb;
        if (type & GCS_UNICODE) {
            const std::u16string wide = utf8ToUtf16(text);
            // The text must fit together with its terminator, otherwise nothing is written: "copy"
            // needs cchMax of at least 5. A text that is too long is refused, not cut short.
            if (wide.size() >= cchMax)
                return E_INVALIDARG;
            // For the Unicode types the char buffer receives UTF-16, and cchMax counts its units,
            // not bytes: "copy" takes 5 units, 10 bytes.
            std::memcpy(name, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        } else {
            if (text.size() >= cchMax)
                return E_INVALIDARG;
            std::memcpy(name, text.c_str(), text.size() + 1);
        }
        return S_OK;
    }

private:
    // Starts with all bits set and keeps those that each item grants. A failure on one item gives
    // 0, and so does an empty set, which would otherwise claim every attribute.
    SFGAOF commonAttributes() const
    {
        SFGAOF all = 0xFFFFFFFFu;
        for (const CPidl& item : m_items) {
            SFGAOF one = SFGAO_CANMOVE | SFGAO_CANCOPY | SFGAO_CANDELETE | SFGAO_CANRENAME | SFGAO_DROPTARGET;
            if (FAILED(KvAttributesOf(item.get(), &one)))
                return 0;
            all &= one;
        }
        return m_items.empty() ? 0 : all;
    }
    // Judged by kind: only volumes and entries pass. An unresolved item is in the list too and is
    // judged by its default kind.
    bool allHavePaths() const
    {
        for (const CResolvedItem& r : m_resolved)
            if (r.kind != CResolvedItem::Kind::Volume && r.kind != CResolvedItem::Kind::Entry)
                return false;
        return !m_resolved.empty();
    }
    bool allAre(CResolvedItem::Kind kind) const
    {
        for (const CResolvedItem& r : m_resolved)
            if (r.kind != kind)
                return false;
        return !m_resolved.empty();
    }
    // Items without a path are skipped, so the result can be shorter than m_items; run uses that
    // difference to notice them.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> list;
        for (const CResolvedItem& r : m_resolved)
            if (!r.path.empty())
                list.push_back(r.path);
        return list;
    }

    HRESULT run(UINT offset, HWND owner);
    HRESULT toClipboard(bool isCut);
    HRESULT paste(HWND owner);
    HRESULT rename(HWND owner);

    std::vector<CPidl> m_items;
    std::vector<CResolvedItem> m_resolved;
};

// Carries out one command on all items. Commands can arrive by verb without the menu having been
// filled, so the conditions that hid an entry in QueryContextMenu are not a given here.
HRESULT CShellContextMenu::run(UINT offset, HWND owner)
{
    const std::vector<std::string> list = paths();
    // A shorter list means some item has no path. The command then fails as a whole before
    // anything is opened, moved or deleted.
    if (list.empty() || list.size() != m_items.size())
        return E_FAIL;
    switch (offset) {
    case kShellMenuOpen: {
        bool isOk = true;
        // The call stands before "&& isOk", so one failure does not stop the remaining items from
        // being opened.
        for (const std::string& path : list)
            isOk = KvShellOpenPath(path) && isOk;
        return isOk ? S_OK : E_FAIL;
    }
    case kShellMenuOpenContaining: {
        // Each containing folder is opened once, in the order first met: /a/x, /a/y and /b/z open
        // /a and /b.
        std::vector<std::string> folders;
        for (const std::string& path : list) {
            const std::string folder = PathRules::containingFolder(path);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        bool isOk = true;
        for (const std::string& folder : folders)
            isOk = KvShellOpenPath(folder) && isOk;
        return isOk ? S_OK : E_FAIL;
    }
    case kShellMenuCut:
    case kShellMenuCopy:
        return toClipboard(offset == kShellMenuCut);
    case kShellMenuPaste:
        return paste(owner);
    case kShellMenuDelete: {
        // op.pFrom points into this string, so it must live until SHFileOperationA returns.
        const std::string from = KvPathList(list);
        SHFILEOPSTRUCTA op{};
        op.hwnd = owner;
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_ALLOWUNDO;
        const int error = SHFileOperationA(&op);
        return error == 0 ? S_OK : HRESULT_FROM_WIN32(DWORD(error));
    }
    case kShellMenuRename:
        return rename(owner);
    case kShellMenuProperties:
        KvShowProperties(list.front(), owner);
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT CShellContextMenu::toClipboard(bool isCut)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return E_FAIL;
    // The data object takes the lists over, so it gets clones; m_items is still needed for later
    // commands.
    std::vector<CPidl> copies;
    for (const CPidl& item : m_items)
        copies.emplace_back(ILClone(item.get()));
    IDataObject* data = nullptr;
    HRESULT hr = KvCreateDataObject(std::move(copies), &data);
    if (FAILED(hr))
        return hr;
    QMimeData* mime = nullptr;
    hr = data->GetMimeData(&mime);
    // The data object can go now, as only the mime object is used from here on.
    data->Release();
    if (FAILED(hr))
        return hr;
    // the marks file managers read to tell a cut from a copy
    QByteArray gnome = isCut ? "cut" : "copy";
    for (const std::string& path : paths())
        gnome += "\n" + KvUriListOfPaths({path}).chopped(2);
    mime->setData(QString::fromLatin1(kGnomeCopied), gnome);
    mime->setData(QString::fromLatin1(kKdeCut), isCut ? "1" : "0");
    QGuiApplication::clipboard()->setMimeData(mime); // the clipboard owns it
    return S_OK;
}

// Takes the files from the clipboard as a data object, turns its lists into paths, and copies or
// moves them into the one folder this menu stands for.
HRESULT CShellContextMenu::paste(HWND owner)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QMimeData* mime = app ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!mime || m_items.size() != 1)
        return E_FAIL;
    IDataObject* data = nullptr;
    HRESULT hr = KvDataObjectFromMimeData(mime, &data);
    if (FAILED(hr))
        return hr;
    std::vector<CPidl> lists;
    hr = data->GetItemIdLists(&lists);
    data->Release();
    if (FAILED(hr))
        return hr;
    std::vector<std::string> sources;
    // A list with no file-system path cannot be copied by the file operation and is left out.
    for (const CPidl& list : lists)
        if (auto path = KvPathFromPidl(list.get()))
            sources.push_back(*path);
    // Either mark is enough. It is read before the operation because mime belongs to the clipboard
    // and must not be used after the clear below.
    const bool isCut = mime->data(QString::fromLatin1(kKdeCut)) == "1" ||
                       mime->data(QString::fromLatin1(kGnomeCopied)).startsWith("cut");
    const std::string from = KvPathList(sources);
    // front() is valid because exactly one item was required above and m_resolved is as long as
    // m_items.
    const std::string to = KvPathList({m_resolved.front().path});
    SHFILEOPSTRUCTA op{};
    op.hwnd = owner;
    op.wFunc = isCut ? FO_MOVE : FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    // A name already present in the folder gives the incoming file a new name and is not
    // overwritten.
    op.fFlags = FOF_RENAMEONCOLLISION;
    const int error = SHFileOperationA(&op);
    if (error == 0 && isCut)
        QGuiApplication::clipboard()->clear(); // what was cut is gone from where it was
    return error == 0 ? S_OK : HRESULT_FROM_WIN32(DWORD(error));
}

HRESULT CShellContextMenu::rename(HWND owner)
{
    // Only entries below a volume can be renamed, not the volume itself or a virtual folder.
    if (m_items.size() != 1 || m_resolved.front().kind != CResolvedItem::Kind::Entry)
        return E_FAIL;
    const auto name = KvAskNewName(m_resolved.front().name, owner);
    if (!name)
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    // ILRemoveLastID cuts the list in place, so it works on a clone; the full list is still needed
    // for its last id below.
    CPidl parent(ILClone(m_items.front().get()));
    ILRemoveLastID(parent.get());
    IShellFolder* folder = nullptr;
    HRESULT hr = KvBindFolder(parent.get(), &folder);
    if (FAILED(hr))
        return hr;
    const std::u16string wide = utf8ToUtf16(*name);
    PITEMID_CHILD renamed = nullptr;
    // Passing the owner lets the folder report a failure to the user itself, so nothing is shown
    // here.
    hr = folder->SetNameOf(owner, ILFindLastID(m_items.front().get()), wide.c_str(), SHGDN_INFOLDER, &renamed);
    folder->Release();
    // The new id is not needed here; this menu's own list keeps the old name.
    ILFree(renamed);
    return hr;
}
} // namespace

HRESULT KvCreateShellContextMenu(std::vector<CPidl> items, IContextMenu** menu)
{
    if (!menu)
        return E_POINTER;
    *menu = nullptr;
    // With no items refused here, the methods above can count on at least one.
    if (items.empty())
        return E_INVALIDARG;
    try {
        CComObject<CShellContextMenu>* made = nullptr;
        const HRESULT hr = CComObject<CShellContextMenu>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        made->init(std::move(items));
        // This is the reference handed to the caller.
        made->AddRef();
        *menu = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
