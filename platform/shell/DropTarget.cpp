// A folder's drop target: choosing the effect, then copying, moving or linking into it.
#include "DropTarget.h"

#include "ChangeNotify.h"
#include "FileOperation.h"
#include "FileTree.h"
#include "ShellItemInfo.h"
#include "ShellPaths.h"

#include <PathRules.h>
#include <Volumes.h>
#include <com/ComObject.h>

#include <QDrag>
#include <QWidget>
#include <QMimeData>

#include <unistd.h>

namespace {
// Decides what a drop on a folder does and carries it out, and translates between Qt's drag types
// and the shell's effect and key bits. DragEnter turns the data object into source paths kept in
// m_sources; DragOver and Drop choose an effect from those paths, the key state and the effects
// the source allows, and DragLeave or a finished Drop empties them. Drop runs DragEnter again on
// its own data object, so the paths it works on come from the data actually dropped. On the source
// side, KvDoDragDrop runs Qt's drag and maps the action performed back to an effect.
class CFolderDropTarget : public CComObjectRoot, public IDropTarget {
public:
    BEGIN_COM_MAP(CFolderDropTarget)
        COM_INTERFACE_ENTRY(IDropTarget)
    END_COM_MAP()

    HRESULT init(PCIDLIST_ABSOLUTE folder)
    {
        const auto path = KvPathFromPidl(folder);
        if (!path)
            return E_INVALIDARG;
        m_folder = *path;
        // One spelling of the folder is kept, because perform compares it as a plain string with
        // the folder containing each source.
        PathRules::removeTrailingSeparator(m_folder);
        return S_OK;
    }

    // *effect comes in as the effects the source allows and goes out as the single one chosen.
    // Items without a file-system path are left out, so a data object with none of them gives
    // DROPEFFECT_NONE.
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) noexcept override
    {
        try {
            if (!data || !effect)
                return E_INVALIDARG;
            m_sources.clear();
            std::vector<CPidl> lists;
            if (SUCCEEDED(data->GetItemIdLists(&lists)))
                for (const CPidl& list : lists)
                    if (auto path = KvPathFromPidl(list.get()))
                        m_sources.push_back(*path);
            *effect = choose(keyState, *effect);
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // Works from the paths DragEnter kept, so a modifier key pressed midway changes the effect
    // without the data object being read again.
    HRESULT DragOver(DWORD keyState, POINTL, DWORD* effect) noexcept override
    {
        if (!effect)
            return E_INVALIDARG;
        try {
            *effect = choose(keyState, *effect);
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    HRESULT DragLeave() noexcept override
    {
        m_sources.clear();
        return S_OK;
    }

    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) noexcept override
    {
        try {
            if (!data || !effect)
                return E_INVALIDARG;
            // Saved first, since DragEnter overwrites *effect with its choice.
            const DWORD allowed = *effect;
            DragEnter(data, keyState, point, effect);
            const DWORD chosen = *effect;
            // The call still returns S_OK when nothing was done; DROPEFFECT_NONE is what tells the
            // source.
            if (chosen == DROPEFFECT_NONE || !perform(chosen, allowed))
                *effect = DROPEFFECT_NONE;
            m_sources.clear();
            return S_OK;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    DWORD choose(DWORD keyState, DWORD allowed) const
    {
        // Making an entry in a folder takes both write and search permission on it, hence the two
        // access bits.
        if (m_sources.empty() || ::access(m_folder.c_str(), W_OK | X_OK) != 0 ||
            CVolumeTable::defaultTable()->isWriteProtected(m_folder))
            return DROPEFFECT_NONE;
        const std::string targetRoot = CVolumeTable::defaultTable()->rootPathOf(m_folder);
        // A single source on another volume clears this, so a mixed selection is copied as a whole
        // when no key is held and the source allows copying.
        bool isSameVolume = true;
        for (const std::string& source : m_sources) {
            if (PathRules::isSubPath(source, m_folder))
                return DROPEFFECT_NONE; // onto itself or into its own subtree
            if (CVolumeTable::defaultTable()->rootPathOf(source) != targetRoot)
                isSameVolume = false;
        }
        return KvDropEffectFor(keyState, allowed, isSameVolume);
    }

    bool perform(DWORD effect, DWORD)
    {
        if (effect == DROPEFFECT_LINK) {
            bool isOk = true;
            for (const std::string& source : m_sources) {
                // The name is asked for just before each link is made, so links already made in
                // this drop are there to be seen when two sources share a last component, such as
                // /a/x and /b/x.
                const std::string name = KvUniqueNameIn(m_folder, PathRules::lastComponent(source));
                const std::string link = PathRules::joinPath(m_folder, name);
                // The link is made by a direct system call, so the change is announced here too,
                // once per link that succeeded.
                if (::symlink(source.c_str(), link.c_str()) != 0)
                    isOk = false;
                else
                    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, link.c_str(), nullptr);
            }
            return isOk;
        }
        std::vector<std::string> sources;
        for (const std::string& source : m_sources) {
            // moving an item into the folder it is in already changes nothing
            if (effect == DROPEFFECT_MOVE && PathRules::containingFolder(source) == m_folder)
                continue;
            sources.push_back(source);
        }
        // Nothing is left when each source was to be moved into the folder it is in; false makes
        // Drop report no effect, so the source is not told of a move.
        if (sources.empty())
            return false;
        // op keeps raw pointers into these two strings, so both must outlive the SHFileOperationA
        // call.
        const std::string from = KvPathList(sources);
        const std::string to = KvPathList({m_folder});
        SHFILEOPSTRUCTA op{};
        op.wFunc = effect == DROPEFFECT_MOVE ? FO_MOVE : FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        op.fFlags = FOF_RENAMEONCOLLISION;
        return SHFileOperationA(&op) == 0;
    }

    std::string m_folder;
    std::vector<std::string> m_sources;
};
} // namespace

HRESULT KvCreateFolderDropTarget(PCIDLIST_ABSOLUTE folder, IDropTarget** target)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    try {
        CComObject<CFolderDropTarget>* made = nullptr;
        HRESULT hr = CComObject<CFolderDropTarget>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        // The reference is taken before init, so the Release on failure gives it back; on success
        // the same reference passes to the caller.
        made->AddRef();
        hr = made->init(folder);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
        *target = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// With only copy allowed, the same volume and no key held, move is wanted but not allowed, so copy
// is returned. With Shift held the same drop gives DROPEFFECT_NONE: a choice made by key is not
// replaced by another.
DWORD KvDropEffectFor(DWORD keyState, DWORD allowed, bool isSameVolume)
{
    const bool ctrl = (keyState & MK_CONTROL) != 0, shift = (keyState & MK_SHIFT) != 0;
    DWORD wanted;
    if (ctrl && shift)
        wanted = DROPEFFECT_LINK;
    else if (ctrl)
        wanted = DROPEFFECT_COPY;
    else if (shift)
        wanted = DROPEFFECT_MOVE;
    else
        wanted = isSameVolume ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (allowed & wanted)
        return wanted;
    if (!ctrl && !shift) {
        // no modifier: the other of move and copy when the source does not allow the usual one
        const DWORD other = wanted == DROPEFFECT_MOVE ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        if (allowed & other)
            return other;
    }
    return DROPEFFECT_NONE;
}

DWORD KvKeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    DWORD state = 0;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    return state;
}

// Reduces a set of bits to one action, move before copy before link; KvDropActionsOf keeps the
// whole set.
Qt::DropAction KvDropActionOf(DWORD effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions KvDropActionsOf(DWORD effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

DWORD KvEffectsOf(Qt::DropActions actions)
{
    DWORD effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

HRESULT KvDoDragDrop(QWidget* source, IDataObject* data, DWORD allowedEffects, DWORD* effect)
{
    if (!source || !data || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    QMimeData* mime = nullptr;
    const HRESULT hr = data->GetMimeData(&mime);
    if (FAILED(hr))
        return hr;
    auto* drag = new QDrag(source); // Qt deletes the drag when it ends
    drag->setMimeData(mime);        // the drag owns the MIME data
    // exec returns only when the drag has ended, and events go on being handled meanwhile.
    const Qt::DropAction done = drag->exec(KvDropActionsOf(allowedEffects));
    *effect = KvEffectsOf(done);
    // Both results are success codes, so a caller tells a drop from a cancel by the exact value or
    // by *effect, not by FAILED.
    return *effect == DROPEFFECT_NONE ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}
