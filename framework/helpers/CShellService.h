// CShellService: the shell service (IShellService). Owns the object loader it
// was made with and the activator threads of the programs it started; its
// release joins them. User-interface thread; only the activator threads run
// elsewhere, and they touch nothing of the service but their own entries.
#pragma once

#include "CActivationThreadList.h"
#include "IShellService.h"

#include <framework/loader/IObjectLoader.h>

#include <optional>
#include <string>
#include <vector>

class QWidget;

class CShellService : public CComObjectRoot,
                      public CComCoClass<CShellService, &CLSID_ShellService>,
                      public IDispatchImpl<IShellService> {
public:
    KV_DECLARE_REGISTRY("Omnivell.ShellService.1", "Omnivell.ShellService", "ShellService Class")

    BEGIN_COM_MAP(CShellService)
    COM_INTERFACE_ENTRY(IShellService)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT BrowseForFolder(LONG winHandle, BSTR caption, BSTR directory, BSTR* folder) noexcept override;
    HRESULT MessageBox(BSTR text, BSTR caption, ULONG type, LONG winHandle, LONG* choice) noexcept override;
    HRESULT Execute(LONG winHandle, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL noActivate) noexcept override;
    HRESULT Sleep(USHORT millis) noexcept override;
    HRESULT CopyToClipboard(BSTR text) noexcept override;
    HRESULT OpenFileDlg(BSTR masked, BSTR root, BSTR title, ULONG flags, IDispatch** file) noexcept override;
    HRESULT SaveFileDlg(BSTR filename, BSTR masked, BSTR root, BSTR title, ULONG flags, BSTR defExt,
                        IDispatch** file) noexcept override;
    HRESULT get_errorLookup(LONG errorID, BSTR* errorText) noexcept override;
    HRESULT RegisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) noexcept override;
    HRESULT UnregisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) noexcept override;
    HRESULT UncompressArchive(BSTR pathToFile, BSTR destFolder, VARIANT_BOOL* succeedState) noexcept override;
    HRESULT ExecuteEx(LONG winHandle, BSTR command, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL wait,
                      VARIANT_BOOL noActivate, LONG* exitCode) noexcept override;
    HRESULT GetDefaultPrinter(BSTR* printerName) noexcept override;
    HRESULT SetDefaultPrinter(BSTR printerName) noexcept override;
    HRESULT ExpandEnvironmentStrings(BSTR inputString, BSTR* expandedString) noexcept override;
    HRESULT GetUrlPart(BSTR sUrl, tagEUrlPart part, BSTR* sPart) noexcept override;
    HRESULT get_changeNotify(IDispatch** holder) noexcept override;
    HRESULT SendChangeNotify(LONG eventID, BSTR path, BSTR newPath) noexcept override;
    HRESULT get_computerName(BSTR* name) noexcept override;
    HRESULT ShowProperties(VARIANT files) noexcept override;
    HRESULT RegisterClassImplCategory(BSTR clsid, BSTR catid, VARIANT_BOOL reg) noexcept override;
    HRESULT GetSystemFonts(VARIANT* fonts) noexcept override;
    HRESULT get_mb(IDispatch** holder) noexcept override;
    HRESULT get_id(IDispatch** holder) noexcept override;
    HRESULT GetForegroundWindow(LONG* winHandle) noexcept override;
    HRESULT IsChildWindow(LONG hwnd1, LONG hwnd2, VARIANT_BOOL* isChild) noexcept override;
    HRESULT BroadcastSystemMessage(BSTR msg, LONG param) noexcept override;
    HRESULT FreeUnusedCOMLibraries() noexcept override;
    HRESULT get_dlg(IDispatch** holder) noexcept override;
    HRESULT GetUserName(BSTR* userName) noexcept override;

    // The activator threads of this service (tests count them).
    CActivationThreadList& activators() { return *m_activators; }
    // The paths ShowProperties shows for its argument: a string alone; of a
    // collection the string items that lie in the first item's folder.
    // nullopt for an argument it refuses.
    static std::optional<std::vector<std::string>> s_propertyItems(const VARIANT& files);
    // The user's CUPS options file ($HOME/.cups/lpoptions).
    static std::string s_lpoptionsPath();

private:
    HRESULT _registerLibrary(BSTR path, bool unregister, VARIANT_BOOL* succeeded);
    static QWidget* _ownerWindow(LONG winHandle);
    static HRESULT _fileObject(const std::string& path, IDispatch** file);

    CComPtr<IObjectLoader> m_loader;
    std::unique_ptr<CActivationThreadList> m_activators = std::make_unique<CActivationThreadList>();
};
