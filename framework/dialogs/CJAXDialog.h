// CJAXDialog: the dialog runner ("Paneron.MFCJAXDialog", "Paneron.JAXDialog"):
// a program hands it named items and the dialog folder, then shows a
// definition file (or text) modally or modelessly and reads its result.
// Single-instance dialogs already open come to the front instead. One runner
// shows one dialog (its engine goes with the window). User-interface thread.
//
// Choices for this system:
// - A modeless window keeps the runner only while the window exists; the
//   runner deletes the window object on its own final release.
// - The root path is the path's folder joined through the path helpers;
//   the string table of a single-instance title is
//   "<folder>/Resources/Langs/<language>/<src>", joined the same way and
//   refused when src climbs out of the folder.
#pragma once

#include "CDMFCEngine.h"
#include "PaneronForms.h"

#include <com/ComObject.h>

#include <QString>

#include <memory>

class CEngineDialog;

class CJAXDialog : public CComObjectRoot,
                   public CComCoClass<CJAXDialog, &CLSID_MFCJAXDialog>,
                   public IDispatchImpl<IJAXDialog> {
public:
    KV_DECLARE_REGISTRY("Paneron.MFCJAXDialog.1", "Paneron.MFCJAXDialog", "MFCJAXDialog Class")

    BEGIN_COM_MAP(CJAXDialog)
    COM_INTERFACE_ENTRY(IJAXDialog)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CJAXDialog();
    ~CJAXDialog();
    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT ShowDialog(BSTR path, VARIANT_BOOL modal, tagEDialogResult* result) noexcept override;
    HRESULT AddNamedItem(BSTR itemName, IDispatch* itemDisp) noexcept override;
    HRESULT SetPath(BSTR path) noexcept override;
    HRESULT get_result(tagEDialogResult* out) noexcept override;
    HRESULT Show(VARIANT_BOOL modal) noexcept override;
    HRESULT SetVocabra(IDispatch* strDisp) noexcept override;
    HRESULT Close() noexcept override;
    HRESULT SetPathToConfig(BSTR path) noexcept override;
    HRESULT put_manager(IDispatch* manager) noexcept override;
    HRESULT get_localization(BSTR* out) noexcept override;
    HRESULT put_localization(BSTR value) noexcept override;
    HRESULT get_windowHandle(LONG_PTR* out) noexcept override;
    HRESULT put_parentHandle(LONG_PTR value) noexcept override;
    HRESULT Activate() noexcept override;

    // The window while it is shown (tests).
    CEngineDialog* currentWindow() const { return m_window.get(); }

private:
    HRESULT _show(const std::string& file, const std::u16string& text, bool modal, tagEDialogResult* result,
                  bool viaLoader);
    QString _title(const XmlNode& form, const XmlDocument& dom, bool viaLoader);

    CComBSTR m_path;
    tagEDialogResult m_result = ResUnknown;
    std::unique_ptr<CEngineDialog> m_window;
    CComBSTR m_placementFile;
    LONG_PTR m_parentHandle = 0;
    CComPtr<IDEngine> m_engine;
    std::u16string m_language = u"English";
    bool m_shown = false;
};
