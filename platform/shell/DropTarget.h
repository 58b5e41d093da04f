// DropTarget: the drop target of a file-system folder and the helpers a Qt
// widget needs to act as a drag source or target with our data objects.
// A drop moves on the same volume and copies across volumes; Ctrl chooses
// copy, Shift move, Ctrl+Shift a link; the effect is also limited to what the
// source allows. A folder that is not writable, or a drop of a folder onto
// itself or into its own subtree, accepts nothing. A copy into the folder a
// source already lies in gets a free name ("name (2)"); a move there does
// nothing. Links are made with symlink (never followed later). User-interface thread.
#pragma once

#include "ShellInterfaces.h"

#include <Qt>

class QWidget;

KV_EXPORT HRESULT KvCreateFolderDropTarget(PCIDLIST_ABSOLUTE folder, IDropTarget** target);

// The effect of a drop by its key state (MK_ bits), what the source allows, and
// whether every item lies on the target's volume; DROPEFFECT_NONE when none fits.
KV_EXPORT DWORD KvDropEffectFor(DWORD keyState, DWORD allowed, bool isSameVolume);

// Qt's modifiers and buttons as MK_ bits, and effects as Qt drop actions and back.
KV_EXPORT DWORD KvKeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
KV_EXPORT Qt::DropAction KvDropActionOf(DWORD effect);
KV_EXPORT Qt::DropActions KvDropActionsOf(DWORD effects);
KV_EXPORT DWORD KvEffectsOf(Qt::DropActions actions);

// Runs a drag of the data object from a widget (QDrag); the effect performed
// by the target comes back in *effect (DROPEFFECT_NONE when cancelled).
KV_EXPORT HRESULT KvDoDragDrop(QWidget* source, IDataObject* data, DWORD allowedEffects, DWORD* effect);
