// CDialogsManager: the scripts' dialogs manager ("Paneron.DialogsManager"):
// sets the look of every dialog of the process (the component kit's paint
// theme and skin) and makes dialog runners. No state of its own.
// User-interface thread.
//
// Choices for this system:
// - The skin is the kit's process-wide skin record: the first skin loaded
//   stays until it is unloaded (a null path); the kit draws no skins, so the
//   record is all a skin changes.
#pragma once

#include "PaneronForms.h"

#include <com/ComObject.h>

#include <string>

class CDialogsManager : public CComObjectRoot,
                        public CComCoClass<CDialogsManager, &CLSID_DialogsManager>,
                        public IDispatchImpl<IDialogsManager> {
public:
    KV_DECLARE_REGISTRY("Paneron.DialogsManager.1", "Paneron.DialogsManager", "DialogsManager Class")

    BEGIN_COM_MAP(CDialogsManager)
    COM_INTERFACE_ENTRY(IDialogsManager)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT SetStyle(tagEDialogsStyle style) noexcept override;
    HRESULT SetSkin(BSTR path, BSTR iniFile) noexcept override;
    HRESULT ConstructDialog(BSTR path, IJAXDialog** dlg) noexcept override;

    // The process's active skin file ("" when none) and its ini name.
    static const std::string& activeSkin();
    static const std::string& activeSkinIni();
};
