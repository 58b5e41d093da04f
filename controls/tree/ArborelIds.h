// ArborelIds: the folder tree control's identifiers and enumerations, its
// option block, and the two plain interfaces through which the tree window
// reads the control's options and reports browsing back to it.
#pragma once

#include <com/Com.h>
#include <shell/ItemIdList.h>

#include <string>

inline constexpr CLSID CLSID_Arborel = KvGuid("{FB4EF626-30B9-4257-AD4F-B33F875100C7}");
inline constexpr CLSID CLSID_ArborelPropPage = KvGuid("{C534D1A5-4CF4-4DE2-9B28-EDD31F32F917}");
inline constexpr GUID LIBID_ArborelLib = KvGuid("{D8B3E3E9-3ECA-445C-BD2F-AF9312F16B8F}");
inline constexpr IID DIID__DArborelEvents = KvGuid("{FFC9CE61-F34D-44F1-B9BC-043639133030}");
inline constexpr char kArborelProgId[] = "Omnivell.ArborelCtrl.1";

enum tagENSEObject : LONG {
    nseCustom = 0,
    nseDesktop = 1,
    nseMyComputer = 2,
    nseControlPanel = 3,
    nseDocuments = 4,
    nseStartMenu = 5,
    nseNetwork = 6,
    nseAppData = 7,
};

enum tagEUseShowHiddenType : LONG {
    eUseSystemProperties = 0,
    eShowHiddenObjects = 1,
    eHideHiddenObjects = 2,
};

enum tagECommands : LONG {
    cmdUnknown = 0,
    cmdCopy = 1,
    cmdCut = 2,
    cmdPaste = 3,
    cmdProperties = 4,
    cmdDelete = 5,
    cmdDeleteWithUndo = 6,
    cmdNewFolder = 7,
    cmdBrowseUp = 8,
    cmdActivate = 9,
    cmdRefresh = 10,
    cmdRename = 11,
};

enum tagESelectionAlgoType : LONG {
    satXP = 1,
    satVista = 2,
};

// One 32-bit field per persisted property, in the order of the property exchange.
struct ArborelOptions {
    LONG HasLines;
    LONG HasLinesAtRoot;
    LONG HasButtons;
    LONG HasTrackSelect;
    LONG HasSingleExpand;
    LONG AllowRenaming;
    LONG AllowDelete;
    LONG AllowDND;
    LONG AllowContextMenu;
    LONG AllowDefaultKeyHandling;
    LONG ShowNonFSObjects;
    LONG ShowFiles;
    LONG ShowRoot;
    LONG RootObject;
    LONG ShowHiddenType;
    LONG SendBrowsePidlEvent;
    LONG SendBrowseFolderEvent;
    LONG ExpandForce;
};

// What the tree reports to its control.
class IArborelCtrlEvents {
public:
    // A browse of an absolute list; the callee owns the list. Returns true.
    virtual bool onBrowse(CPidl list) = 0;
    virtual void onMenuSelectInfo(const std::string& text) = 0;
    virtual void onActivate() = 0;

protected:
    ~IArborelCtrlEvents() = default;
};

class IGetArborelOptions {
public:
    // The control's options, valid as long as the control lives.
    virtual ArborelOptions* getOptions() = 0;

protected:
    ~IGetArborelOptions() = default;
};

// The tree's own state that the control's properties reach whether or not the
// tree's window exists.
struct CArborelTreeSettings {
    bool showNonFSObjects = true;
    LONG hiddenObjects = eUseSystemProperties;
    bool forceExpansion = false;
    bool vistaSelection = false;
    CPidl customRoot;
    std::u16string rootCaption;
};
