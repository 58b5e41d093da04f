// IShellService: the desktop for scripts: starting programs and documents,
// folder and file dialogs, message boxes, the clipboard, COM registration,
// ZIP extraction, printers, URL parts, change notifications, window queries
// and a few system values. Object "Omnivell.ShellService" of module "Helpers";
// user-interface thread.
#pragma once

#include "HelpersIds.h"

#include <com/Com.h>

// Sets out the C++ interface and the script-side name table for one scriptable object. A script
// call arrives through IDispatch as a name or number, the table finds the matching virtual method
// and supplies defaults for omitted arguments, and the method answers with an HRESULT plus a
// result written through its last pointer. The struct and the table must therefore change
// together: a method missing from the table can be called from C++ but not by name from a script.
// Text crosses as BSTR, yes and no as VARIANT_BOOL, and windows as LONG numbers, not pointers.
KV_DEFINE_IID(IShellService, "B07EF908-E3FE-48A1-AEBD-149BAAA328E8")
struct IShellService : IDispatch {
    virtual HRESULT BrowseForFolder(LONG winHandle, BSTR caption, BSTR directory, BSTR* folder) = 0;
    virtual HRESULT MessageBox(BSTR text, BSTR caption, ULONG type, LONG winHandle, LONG* choice) = 0;
    // Has no result pointer, so a caller learns whether the start worked but gets no exit code;
    // ExecuteEx is the form that can wait and report one.
    virtual HRESULT Execute(LONG winHandle, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL noActivate) = 0;
    virtual HRESULT Sleep(USHORT millis) = 0;
    virtual HRESULT CopyToClipboard(BSTR text) = 0;
    virtual HRESULT OpenFileDlg(BSTR masked, BSTR root, BSTR title, ULONG flags, IDispatch** file) = 0;
    virtual HRESULT SaveFileDlg(BSTR filename, BSTR masked, BSTR root, BSTR title, ULONG flags, BSTR defExt,
                                IDispatch** file) = 0;
    virtual HRESULT get_errorLookup(LONG errorID, BSTR* errorText) = 0;
    virtual HRESULT RegisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) = 0;
    virtual HRESULT UnregisterCOMLibrary(BSTR path, VARIANT_BOOL* succeeded) = 0;
    virtual HRESULT UncompressArchive(BSTR pathToFile, BSTR destFolder, VARIANT_BOOL* succeedState) = 0;
    // For the exit code wait must be VARIANT_TRUE, which is -1 and not 1: KvExecuteEx compares
    // exactly and otherwise leaves *exitCode at -1.
    virtual HRESULT ExecuteEx(LONG winHandle, BSTR command, BSTR file, BSTR param, BSTR directory, VARIANT_BOOL wait,
                              VARIANT_BOOL noActivate, LONG* exitCode) = 0;
    virtual HRESULT GetDefaultPrinter(BSTR* printerName) = 0;
    virtual HRESULT SetDefaultPrinter(BSTR printerName) = 0;
    virtual HRESULT ExpandEnvironmentStrings(BSTR inputString, BSTR* expandedString) = 0;
    // urlPartOf reads part as a plain number: 2 password, 3 port, 4 query, 5 scheme, 6 user, and
    // any other value the host.
    virtual HRESULT GetUrlPart(BSTR sUrl, tagEUrlPart part, BSTR* sPart) = 0;
    virtual HRESULT get_changeNotify(IDispatch** holder) = 0;
    virtual HRESULT SendChangeNotify(LONG eventID, BSTR path, BSTR newPath) = 0;
    virtual HRESULT get_computerName(BSTR* name) = 0;
    virtual HRESULT ShowProperties(VARIANT files) = 0;
    virtual HRESULT RegisterClassImplCategory(BSTR clsid, BSTR catid, VARIANT_BOOL reg) = 0;
    virtual HRESULT GetSystemFonts(VARIANT* fonts) = 0;
    virtual HRESULT get_mb(IDispatch** holder) = 0;
    virtual HRESULT get_id(IDispatch** holder) = 0;
    virtual HRESULT GetForegroundWindow(LONG* winHandle) = 0;
    virtual HRESULT IsChildWindow(LONG hwnd1, LONG hwnd2, VARIANT_BOOL* isChild) = 0;
    virtual HRESULT BroadcastSystemMessage(BSTR msg, LONG param) = 0;
    virtual HRESULT FreeUnusedCOMLibraries() = 0;
    virtual HRESULT get_dlg(IDispatch** holder) = 0;
    virtual HRESULT GetUserName(BSTR* userName) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile and the
    // object's life stays with AddRef and Release. It also adds no slot to the virtual table.
    ~IShellService() = default;
};

// The numbers are the dispatch ids callers may have stored, so keep them when adding or moving
// entries; they run from 1 to 29 and then 31. KvOptional lists defaults for the trailing inputs,
// in order: the three of MessageBox belong to caption, type and winHandle, which leaves text
// required. A new input at the end of a method therefore shifts which arguments its defaults fall
// on.
KV_BEGIN_DISPATCH_TABLE(IShellService)
    KV_DISP_METHOD(1, "BrowseForFolder", BrowseForFolder, KvOptional{nullptr})
    KV_DISP_METHOD(2, "MessageBox", MessageBox, KvOptional{nullptr, "0", "0"})
    KV_DISP_METHOD(3, "Execute", Execute, KvOptional{nullptr, nullptr, "false"})
    KV_DISP_METHOD(4, "Sleep", Sleep)
    KV_DISP_METHOD(5, "CopyToClipboard", CopyToClipboard)
    KV_DISP_METHOD(6, "OpenFileDlg", OpenFileDlg, KvOptional{"0"})
    KV_DISP_METHOD(7, "SaveFileDlg", SaveFileDlg, KvOptional{"0", nullptr})
    KV_DISP_METHOD(8, "errorLookup", get_errorLookup) // a method, so "shell.errorLookup(5)" reaches it with its code
    KV_DISP_METHOD(9, "RegisterCOMLibrary", RegisterCOMLibrary)
    KV_DISP_METHOD(10, "UnregisterCOMLibrary", UnregisterCOMLibrary)
    KV_DISP_METHOD(11, "UncompressArchive", UncompressArchive)
    KV_DISP_METHOD(12, "ExecuteEx", ExecuteEx, KvOptional{nullptr, nullptr, "false", "false"})
    KV_DISP_METHOD(13, "GetDefaultPrinter", GetDefaultPrinter)
    KV_DISP_METHOD(14, "SetDefaultPrinter", SetDefaultPrinter)
    KV_DISP_METHOD(15, "ExpandEnvironmentStrings", ExpandEnvironmentStrings)
    KV_DISP_METHOD(16, "GetUrlPart", GetUrlPart)
    KV_DISP_PROPGET(17, "changeNotify", get_changeNotify)
    KV_DISP_METHOD(18, "SendChangeNotify", SendChangeNotify, KvOptional{"", ""})
    KV_DISP_PROPGET(19, "computerName", get_computerName)
    KV_DISP_METHOD(20, "ShowProperties", ShowProperties)
    KV_DISP_METHOD(21, "RegisterClassImplCategory", RegisterClassImplCategory, KvOptional{"true"})
    KV_DISP_METHOD(22, "GetSystemFonts", GetSystemFonts)
    KV_DISP_PROPGET(23, "mb", get_mb)
    KV_DISP_PROPGET(24, "id", get_id)
    KV_DISP_METHOD(25, "GetForegroundWindow", GetForegroundWindow)
    KV_DISP_METHOD(26, "IsChildWindow", IsChildWindow)
    KV_DISP_METHOD(27, "BroadcastSystemMessage", BroadcastSystemMessage, KvOptional{"0"})
    KV_DISP_METHOD(28, "FreeUnusedCOMLibraries", FreeUnusedCOMLibraries)
    KV_DISP_PROPGET(29, "dlg", get_dlg)
    KV_DISP_METHOD(31, "GetUserName", GetUserName)
KV_END_DISPATCH_TABLE()
