// CArborelCtrl: the folder tree control as a host embeds it: the dispinterface
// _DArborel with its fixed DISPIDs, the events _DArborelEvents, the option
// block, and its window (IQtControl) holding the tree. User-interface thread only.
#pragma once

#include "ArborelIds.h"
#include "CTreeViewContainer.h"

#include <com/Com.h>
#include <com/QtControl.h>

#include <QPointer>

// Builds the control's scripting surface from one list that pairs each boolean property with its
// DISPID. The list is expanded to declare the interface methods, fill the dispatch table, declare
// the overrides and define the bodies, so a new flag needs one entry here and a field of the same
// name in ArborelOptions. CArborelCtrl implements that interface together with events, persistence
// and its window, and also serves as listener and option source for its own tree. Hosts call by
// DISPID, so a number already in use must keep its meaning; the gaps in the list belong to the
// entries written out in the table.
#define KV_ARBOREL_BOOL_PROPERTIES(X)                                                                              \
    X(1, HasLines)                                                                                                 \
    X(2, HasLinesAtRoot)                                                                                           \
    X(3, HasButtons)                                                                                               \
    X(4, AllowDelete)                                                                                              \
    X(5, AllowRenaming)                                                                                            \
    X(6, AllowDND)                                                                                                 \
    X(7, AllowContextMenu)                                                                                         \
    X(8, AllowDefaultKeyHandling)                                                                                  \
    X(9, ShowNonFSObjects)                                                                                         \
    X(10, ShowFiles)                                                                                               \
    X(15, ShowRoot)                                                                                                \
    X(19, HasTrackSelect)                                                                                          \
    X(20, HasSingleExpand)                                                                                         \
    X(25, SendBrowsePidlEvent)                                                                                     \
    X(26, SendBrowseFolderEvent)                                                                                   \
    X(27, ExpandForce)

// The order of declarations fixes the vtable, starting with a getter and setter for each boolean
// in list order, so inserting or moving a line changes what callers bound to the vtable reach.
// Late-bound callers go through the DISPIDs in the table below instead.
KV_DEFINE_IID(_DArborel, "369AB61C-FA6F-47DE-B5BC-78C70CF3F125")
struct _DArborel : IDispatch {
#define KV_ARBOREL_DECLARE(id, name)                                                                               \
    virtual HRESULT get_##name(VARIANT_BOOL* value) = 0;                                                           \
    virtual HRESULT put_##name(VARIANT_BOOL value) = 0;
    KV_ARBOREL_BOOL_PROPERTIES(KV_ARBOREL_DECLARE)
#undef KV_ARBOREL_DECLARE
    virtual HRESULT get_ShowHiddenType(LONG* value) = 0;
    // Takes the tagEUseShowHiddenType values 0 to 2: follow the system, show, or hide.
    virtual HRESULT put_ShowHiddenType(LONG value) = 0;
    // RootPidl, RootFolder and RootObject are three ways to write one root, so the last accepted
    // call wins. Here the string carries the raw bytes of an item-id list and must be measured in
    // bytes, not read as text.
    virtual HRESULT get_RootPidl(BSTR* value) = 0;
    virtual HRESULT put_RootPidl(BSTR value) = 0;
    virtual HRESULT get_RootFolder(BSTR* value) = 0;
    // Takes a display name to be parsed into a list; the root is kept as that list, and the getter
    // derives the path from it again.
    virtual HRESULT put_RootFolder(BSTR value) = 0;
    // Does not return what was last put: the answer is nseCustom, 0, even after a put of
    // nseDesktop, 1.
    virtual HRESULT get_RootObject(LONG* value) = 0;
    virtual HRESULT put_RootObject(LONG value) = 0;
    virtual HRESULT get_SelectionType(LONG* value) = 0;
    // Accepts satXP, 1, or satVista, 2.
    virtual HRESULT put_SelectionType(LONG value) = 0;
    virtual HRESULT RefreshFolders() = 0;
    virtual HRESULT BrowsePidl(BSTR pidlRow, VARIANT_BOOL* result) = 0;
    // Success with a false result means there is no window, the URL could not be resolved, or the
    // tree did not select the path.
    virtual HRESULT BrowseFolder(BSTR folder, VARIANT_BOOL* result) = 0;
    // The string is null when there is no window or no selection; otherwise it holds bytes that
    // BrowsePidl accepts.
    virtual HRESULT GetSelectedPidl(BSTR* pidlRow) = 0;
    virtual HRESULT GetSelectedFolder(BSTR* folder) = 0;
    // The caption is only stored by this call; the tree is not told to redraw.
    virtual HRESULT SetCustomRootCaption(BSTR caption) = 0;
    // cmdID is one of the tagECommands values; RefreshFolders, for example, is this call with
    // cmdRefresh, 10.
    virtual HRESULT InvokeCommand(LONG cmdID, VARIANT_BOOL* result) = 0;
    // A true result means that a tree was there to fill, not that folders were found.
    virtual HRESULT FillTreeView(VARIANT_BOOL* result) = 0;
    virtual HRESULT GetSelectedVFInfo(BSTR* name, BSTR* path, BSTR* displayName, VARIANT_BOOL* result) = 0;
    // Stock properties: Appearance 0 flat, 1 three-dimensional; BorderStyle 0 none, 1 a single line.
    virtual HRESULT get_Appearance(SHORT* value) = 0;
    virtual HRESULT put_Appearance(SHORT value) = 0;
    virtual HRESULT get_BorderStyle(SHORT* value) = 0;
    virtual HRESULT put_BorderStyle(SHORT value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;

protected:
    ~_DArborel() = default;
};

// The getter and setter of a property share one DISPID, and the call type picks between them: X(3,
// HasButtons) becomes a propget and a propput entry, both under 3. The names are what scripts look
// up, so they are part of the contract as much as the numbers. The negative numbers are the
// platform's standard ones for stock properties.
KV_BEGIN_DISPATCH_TABLE(_DArborel)
#define KV_ARBOREL_ENTRY(id, name)                                                                                 \
    KV_DISP_PROPGET(id, #name, get_##name)                                                                         \
    KV_DISP_PROPPUT(id, #name, put_##name)
    KV_ARBOREL_BOOL_PROPERTIES(KV_ARBOREL_ENTRY)
#undef KV_ARBOREL_ENTRY
    KV_DISP_PROPGET(11, "ShowHiddenType", get_ShowHiddenType)
    KV_DISP_PROPPUT(11, "ShowHiddenType", put_ShowHiddenType)
    KV_DISP_PROPGET(12, "RootPidl", get_RootPidl)
    KV_DISP_PROPPUT(12, "RootPidl", put_RootPidl)
    KV_DISP_PROPGET(13, "RootFolder", get_RootFolder)
    KV_DISP_PROPPUT(13, "RootFolder", put_RootFolder)
    KV_DISP_PROPGET(14, "RootObject", get_RootObject)
    KV_DISP_PROPPUT(14, "RootObject", put_RootObject)
    KV_DISP_PROPGET(24, "SelectionType", get_SelectionType)
    KV_DISP_PROPPUT(24, "SelectionType", put_SelectionType)
    KV_DISP_METHOD(16, "RefreshFolders", RefreshFolders)
    KV_DISP_METHOD(17, "BrowsePidl", BrowsePidl)
    KV_DISP_METHOD(18, "BrowseFolder", BrowseFolder)
    KV_DISP_METHOD(21, "GetSelectedPidl", GetSelectedPidl)
    KV_DISP_METHOD(22, "GetSelectedFolder", GetSelectedFolder)
    KV_DISP_METHOD(23, "SetCustomRootCaption", SetCustomRootCaption)
    KV_DISP_METHOD(28, "InvokeCommand", InvokeCommand)
    KV_DISP_METHOD(29, "FillTreeView", FillTreeView)
    KV_DISP_METHOD(30, "GetSelectedVFInfo", GetSelectedVFInfo)
    KV_DISP_PROPGET(-520, "Appearance", get_Appearance)
    KV_DISP_PROPPUT(-520, "Appearance", put_Appearance)
    KV_DISP_PROPGET(-504, "BorderStyle", get_BorderStyle)
    KV_DISP_PROPPUT(-504, "BorderStyle", put_BorderStyle)
    KV_DISP_PROPGET(-514, "Enabled", get_Enabled)
    KV_DISP_PROPPUT(-514, "Enabled", put_Enabled)
KV_END_DISPATCH_TABLE()

KV_BEGIN_EVENT_TABLE(_DArborelEvents, DIID__DArborelEvents)
    KV_DISP_EVENT(1, "OnBrowsePidl", VT_BSTR)
    KV_DISP_EVENT(2, "OnMenuSelectInfo", VT_BSTR)
    KV_DISP_EVENT(3, "OnActivate")
    KV_DISP_EVENT(4, "OnBrowseFolder", VT_BSTR)
KV_END_DISPATCH_TABLE()

class CArborelCtrl : public CComObjectRoot,
                     public CComCoClass<CArborelCtrl, &CLSID_Arborel>,
                     public IDispatchImpl<_DArborel>,
                     public IQtControl,
                     public IConnectionPointContainerImpl<&DIID__DArborelEvents>,
                     public IPersistPropertyBag,
                     public ISpecifyPropertyPages,
                     public IArborelCtrlEvents,
                     public IGetArborelOptions {
public:
    static const KvComClassInfo& _getClassInfo();

    // Callers can query for the interfaces listed here. IArborelCtrlEvents and IGetArborelOptions
    // are left out because they are plain C++ links between the control and its tree, without
    // reference counting.
    BEGIN_COM_MAP(CArborelCtrl)
        COM_INTERFACE_ENTRY(_DArborel)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IQtControl)
        COM_INTERFACE_ENTRY(IPersist)
        COM_INTERFACE_ENTRY(IPersistPropertyBag)
        COM_INTERFACE_ENTRY(ISpecifyPropertyPages)
        KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    CArborelCtrl();
    virtual ~CArborelCtrl();

// Because of override, a signature that drifts from the interface declaration fails to compile.
#define KV_ARBOREL_OVERRIDE(id, name)                                                                              \
    HRESULT get_##name(VARIANT_BOOL* value) noexcept override;                                                     \
    HRESULT put_##name(VARIANT_BOOL value) noexcept override;
    KV_ARBOREL_BOOL_PROPERTIES(KV_ARBOREL_OVERRIDE)
#undef KV_ARBOREL_OVERRIDE
    HRESULT get_ShowHiddenType(LONG* value) noexcept override;
    HRESULT put_ShowHiddenType(LONG value) noexcept override;
    HRESULT get_RootPidl(BSTR* value) noexcept override;
    HRESULT put_RootPidl(BSTR value) noexcept override;
    HRESULT get_RootFolder(BSTR* value) noexcept override;
    HRESULT put_RootFolder(BSTR value) noexcept override;
    HRESULT get_RootObject(LONG* value) noexcept override;
    HRESULT put_RootObject(LONG value) noexcept override;
    HRESULT get_SelectionType(LONG* value) noexcept override;
    HRESULT put_SelectionType(LONG value) noexcept override;
    HRESULT RefreshFolders() noexcept override;
    HRESULT BrowsePidl(BSTR pidlRow, VARIANT_BOOL* result) noexcept override;
    HRESULT BrowseFolder(BSTR folder, VARIANT_BOOL* result) noexcept override;
    HRESULT GetSelectedPidl(BSTR* pidlRow) noexcept override;
    HRESULT GetSelectedFolder(BSTR* folder) noexcept override;
    HRESULT SetCustomRootCaption(BSTR caption) noexcept override;
    HRESULT InvokeCommand(LONG cmdID, VARIANT_BOOL* result) noexcept override;
    HRESULT FillTreeView(VARIANT_BOOL* result) noexcept override;
    HRESULT GetSelectedVFInfo(BSTR* name, BSTR* path, BSTR* displayName, VARIANT_BOOL* result) noexcept override;
    HRESULT get_Appearance(SHORT* value) noexcept override;
    HRESULT put_Appearance(SHORT value) noexcept override;
    HRESULT get_BorderStyle(SHORT* value) noexcept override;
    HRESULT put_BorderStyle(SHORT value) noexcept override;
    HRESULT get_Enabled(VARIANT_BOOL* value) noexcept override;
    HRESULT put_Enabled(VARIANT_BOOL value) noexcept override;

    // IPersistPropertyBag: the version, the stock properties, then the
    // persisted properties by name; InitNew restores the defaults.
    HRESULT GetClassID(CLSID* clsid) noexcept override;
    HRESULT InitNew() noexcept override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) noexcept override;
    HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) noexcept override;
    // ISpecifyPropertyPages: the one page, "General".
    HRESULT GetPages(CAUUID* pages) noexcept override;

    // IQtControl
    HRESULT CreateControlWindow(HWND parent, HWND* window) noexcept override;
    // May be called again after the window is gone, which then gives S_FALSE; the destructor
    // relies on this.
    HRESULT DestroyControlWindow() noexcept override;
    HRESULT GetControlWindow(HWND* window) noexcept override;

    // IArborelCtrlEvents
    bool onBrowse(CPidl list) override;
    void onMenuSelectInfo(const std::string& text) override;
    void onActivate() override;
    // IGetArborelOptions
    ArborelOptions* getOptions() override { return &m_options; }

    // The tree while the control's window exists, else null.
    CTreeViewNobra* tree() const;
    // Null before the window is created and again after it is destroyed.
    CTreeViewContainer* container() const { return m_container; }
    bool isModified() const { return m_isModified; }

    // The version the property exchange writes first (1.0).
    static constexpr LONG kPersistVersion = 0x10000;

private:
    void resetOptions();
    void applyStyles();
    // Border, its look and the enabled state on the control's window.
    void applyStockLook();
    // The tree's own copies of the options that pass their values on.
    void passOptionsToTree();

    // getOptions hands out this member's address, so the block must be changed in place, as
    // resetOptions does, and not moved elsewhere.
    ArborelOptions m_options{};
    // The stock values are kept in the control rather than read from the widget, since a host can
    // set them before the window exists.
    SHORT m_appearance = 0;
    SHORT m_borderStyle = 0;
    bool m_isEnabled = true;
    // Holds second copies of ShowNonFSObjects, ShowHiddenType and ExpandForce, so code that
    // changes one of these in m_options must update this block too. It also owns the custom root
    // list.
    CArborelTreeSettings m_settings;
    QPointer<CTreeViewContainer> m_container; // parented to the host's container
    // Setters raise this without comparing old and new values, so writing the same value again
    // also marks the control as modified.
    bool m_isModified = false;
};
