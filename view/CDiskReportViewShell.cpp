// CDiskReportView's meetings with the shell layer: opening a file, the
// context menu of an item and deleting a row's item.
#include "CDiskReportView.h"

#include "CReportRecords.h"

#include <TextConv.h>
#include <com/ComPtr.h>
#include <shell/FileOperation.h>
#include <shell/ItemIdList.h>
#include <shell/PopupMenu.h>
#include <shell/ShellContextMenu.h>
#include <shell/ShellFolder.h>
#include <shell/ShellUi.h>

namespace {

// Returned by reference so that setMenuTracker can assign to it; while it is empty,
// showContextMenu uses TrackPopupMenu.
CDiskReportView::CMenuTracker& menuTracker()
{
    static CDiskReportView::CMenuTracker tracker; // replaced by tests only
    return tracker;
}

// Destroys a popup menu when it goes.
struct CMenuOwner {
    // Made with the owner and destroyed with it, on early returns too. Copying is deleted because
    // two owners would destroy one handle twice.
    HMENU menu = CreatePopupMenu();
    CMenuOwner() = default;
    CMenuOwner(const CMenuOwner&) = delete;
    CMenuOwner& operator=(const CMenuOwner&) = delete;
    ~CMenuOwner() { DestroyMenu(menu); }
};

// Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD gives 0 when the menu is dismissed.
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 30000;

} // namespace

void CDiskReportView::setMenuTracker(CMenuTracker tracker)
{
    menuTracker() = std::move(tracker);
}

void CDiskReportView::openFile(const CString& path)
{
    KvShellOpenPath(path.str());
}

// Turns the path into an absolute item id list, splits that into parent folder and child id, and
// asks the folder for the child's IContextMenu. A failure on the way ends the call without a menu.
void CDiskReportView::showContextMenu(CMyRecordBase* record, const QPoint& screenPoint)
{
    if (!record || !record->isItem())
        return;
    const std::u16string name = utf8ToUtf16(record->getPath().view());
    CComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return;
    LPITEMIDLIST parsed = nullptr;
    ULONG eaten = 0;
    if (FAILED(desktop->ParseDisplayName(0, nullptr, reinterpret_cast<LPCWSTR>(name.c_str()), &eaten, &parsed,
                                         nullptr)) ||
        !parsed)
        return;
    const CPidl pidl(parsed);
    // A copy, because ILRemoveLastID shortens the list in place and the child id is still needed
    // from the full one.
    const CPidl parent(ILClone(pidl.get()));
    if (!parent || !ILRemoveLastID(parent.get()))
        return;
    CComPtr<IShellFolder> folder;
    // An empty parent list means the item lies directly in the desktop folder, so there is nothing
    // to bind to.
    if (ILIsEmpty(parent.get()))
        folder = desktop;
    else if (FAILED(desktop->BindToObject(parent.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) ||
             !folder)
        return;
    // Points into pidl's own memory, so pidl has to outlive its use.
    PCUITEMID_CHILD last = ILFindLastID(pidl.get());
    CComPtr<IContextMenu> menu;
    if (FAILED(folder->GetUIObjectOf(0, 1, &last, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu))) ||
        !menu)
        return;
    CMenuOwner popup;
    if (FAILED(menu->QueryContextMenu(popup.menu, 0, kFirstCommand, kLastCommand, CMF_NORMAL)))
        return;
    const UINT deleteCommand = kFirstCommand + kShellMenuDelete;
    // drive rows are never deleted; the others delete through the list (permanently, after asking)
    if (!record->isDeletable())
        DeleteMenu(popup.menu, deleteCommand, MF_BYCOMMAND);
    const UINT chosen = menuTracker() ? menuTracker()(popup.menu, screenPoint)
                                      : UINT(TrackPopupMenu(popup.menu, TPM_RETURNCMD, screenPoint.x(),
                                                            screenPoint.y(), 0, 0, nullptr));
    if (chosen < kFirstCommand || chosen > kLastCommand)
        return;
    // Deletion goes through deleteRow instead of the shell's command, so that the list loses the
    // row along with the item.
    if (chosen == deleteCommand) {
        if (CXTPReportRow* row = m_control->GetRows()->Find(record))
            deleteRow(row);
        return;
    }
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    // The handler counts its commands from 0: a chosen id of 5 is passed as offset 4.
    info.lpVerb = MAKEINTRESOURCEA(chosen - kFirstCommand);
    info.nShow = 1; // SW_SHOWNORMAL
    menu->InvokeCommand(&info);
}

bool CDiskReportView::deleteRow(CXTPReportRow* row)
{
    auto* record = row ? dynamic_cast<CMyRecordBase*>(row->GetRecord()) : nullptr;
    if (!record || !record->isDeletable())
        return false;
    // the record's whole path: no buffer, nothing cut
    const std::string from = KvPathList({record->getPath().str()});
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = 0; // permanent, after our confirmation naming the path
    // Set before the operation and lifted below whether it succeeds or not; an early return in
    // between would leave the notifications suppressed.
    if (m_events)
        m_events->suppressCacheNotify(true);
    const int result = SHFileOperationA(&operation);
    // A result of 0 is not enough: the operation can also end that way with its aborted flag set.
    const bool deleted = result == 0 && !operation.fAnyOperationsAborted;
    if (deleted) {
        // Read before the record goes and Populate rebuilds the rows; the selection then moves to
        // whatever now stands at this index.
        const int formerIndex = row->GetIndex();
        m_control->GetRecords()->RemoveAt(record->GetIndex());
        m_control->Populate();
        selectReportRow(*m_control, formerIndex, nullptr);
        if (m_events)
            m_events->delayCacheNotify(3.0f);
    }
    if (m_events)
        m_events->suppressCacheNotify(false);
    return deleted;
}
