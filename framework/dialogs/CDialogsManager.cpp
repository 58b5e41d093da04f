// CDialogsManager: the dialogs' theme and skin, and new runners.
#include "CDialogsManager.h"

#include "CJAXDialog.h"

#include <TextConv.h>
#include <kit/CXTPPaintManager.h>

namespace {

// Passes the dialogs' theme to the paint manager, records the process's skin and creates dialog
// runners. The skin path and ini name live in two function-local statics shared by every
// CDialogsManager, set and cleared together by SetSkin and read through activeSkin and
// activeSkinIni.
std::string& s_skin()
{
    static std::string skin;
    return skin;
}

std::string& s_skinIni()
{
    static std::string ini;
    return ini;
}

} // namespace

const std::string& CDialogsManager::activeSkin() { return s_skin(); }
const std::string& CDialogsManager::activeSkinIni() { return s_skinIni(); }

HRESULT CDialogsManager::SetStyle(tagEDialogsStyle style) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CXTPPaintManager::instance().SetTheme(int(style));
        return S_OK;
    });
}

HRESULT CDialogsManager::SetSkin(BSTR path, BSTR iniFile) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (path) {
            // A second path is ignored, along with its ini name, until a null path has cleared the
            // record.
            if (s_skin().empty()) { // the first skin of the process stays
                s_skin() = KvBstrToUtf8(path);
                s_skinIni() = iniFile ? KvBstrToUtf8(iniFile) : std::string();
            }
        } else {
            s_skin().clear();
            s_skinIni().clear();
        }
        return S_OK;
    });
}

HRESULT CDialogsManager::ConstructDialog(BSTR path, IJAXDialog** dlg) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!dlg)
            return E_POINTER;
        *dlg = nullptr;
        CComPtr<IJAXDialog> runner;
        // A runner that cannot be made is reported as S_FALSE with *dlg null. SUCCEEDED accepts
        // that code, so callers must test the pointer.
        if (FAILED(CJAXDialog::_createInstance(nullptr, IID_IJAXDialog, reinterpret_cast<void**>(&runner.p))) ||
            !runner)
            return S_FALSE;
        runner->SetPath(path);
        *dlg = runner.Detach();
        return S_OK;
    });
}
