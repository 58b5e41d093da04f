// CDrivesContextMenu: the menu of the drives button and of the edit-mode list:
// the user's documents, pictures and music folders, Computer with its listed
// volumes, the network and the other folders on the desktop; in file-system
// mode the listed volumes only. Picking an entry navigates the host. UI thread.
//
// Choices made here:
// - The menu is a Qt menu (PopupMenu.h): QueryContextMenu inserts text items
//   with their icons in place of owner-drawn ones; "&" in a name is doubled so
//   it shows as itself. measureEntry/paintEntry draw an entry the way the
//   owner-drawn menu does, for lists that draw the entries themselves
//   (HandleMenuMsg with WM_MEASUREITEM / WM_DRAWITEM and the structs below).
// - Volumes play the part of drives: Computer's volume children form the drive
//   group (no separator before them); volumes have no drive letters, so no
//   mnemonic is set unless a parsing name has the "X:\" form.
// - Names are taken whole from the folders (never cut).
#pragma once

#include "TrelliqInterfaces.h"
#include "TrelliqPidl.h"

#include <QIcon>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QFont;
class QPainter;

inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT MNC_EXECUTE = 2;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODT_MENU = 1;
inline constexpr LRESULT MAKELRESULT(WORD low, WORD high) { return LRESULT(DWORD(low) | (DWORD(high) << 16)); }

// What WM_MEASUREITEM / WM_DRAWITEM carry here (lParam points at one).
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;   // idCmdFirst-based command id: entry index + 1 with the bar's idCmdFirst of 1
    UINT itemWidth;
    UINT itemHeight;
    UINT_PTR itemData;
};
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState; // ODS_SELECTED
    HWND hwndItem;
    QPainter* painter; // live for the call
    QRect rcItem;
    UINT_PTR itemData;
};

// One line of the menu.
struct CDrivesMenuEntry {
    bool isSeparator = false;
    QIcon icon;        // small icon; null for separators
    std::string name;  // display name, UTF-8, whole
    int indent = 0;    // 1: a child of Computer
    CTrelliqPidl list; // absolute; empty for separators
    char mnemonic = 0; // character typed to pick the entry, 0 for none
};

class CDrivesContextMenu : public CComObjectRoot, public IContextMenu3 {
public:
    BEGIN_COM_MAP(CDrivesContextMenu)
        COM_INTERFACE_ENTRY(IContextMenu3)
        COM_INTERFACE_ENTRY(IContextMenu2)
        COM_INTERFACE_ENTRY(IContextMenu)
    END_COM_MAP()

    HRESULT FinalConstruct();

    void setHost(INavigateSupport* host) { m_host = host; }
    void setFileSystemMode(bool isFileSystemMode) { m_isFileSystemMode = isFileSystemMode; }

    // IContextMenu: the entries are rebuilt on every QueryContextMenu; command
    // id idCmdFirst + i stands for entry i; InvokeCommand's verb is the index.
    HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                             UINT flags) noexcept override;
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override;
    HRESULT GetCommandString(UINT_PTR idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) noexcept override;
    // IContextMenu2: WM_MEASUREITEM and WM_DRAWITEM with the structs above.
    HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
    // IContextMenu3: WM_MENUCHAR (low word of wParam the character, high word the menu flags).
    HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) noexcept override;

    // Builds the entries afresh (QueryContextMenu does it too).
    void buildEntries();
    const std::vector<CDrivesMenuEntry>& entries() const { return m_entries; }
    // Navigates the host to entry index: S_OK and nothing for an index past the
    // entries or without a host; else NavigateToPidl's answer.
    HRESULT invokeEntry(UINT index);
    // MAKELRESULT(index, MNC_EXECUTE) of the last entry whose mnemonic is the
    // character (ignoring case), only when menuFlags holds MF_POPUP; 0 for none.
    LRESULT findMnemonic(char16_t character, UINT menuFlags) const;
    // The owner-drawn size and look of entry index (separators 24 x 10).
    QSize measureEntry(UINT index, const QFont& font) const;
    void paintEntry(QPainter& painter, const QRect& rect, UINT index, bool isSelected) const;

private:
    void _addListEntry(PCIDLIST_ABSOLUTE list, int indent);
    void _addSeparator();
    void _addFileSystemEntries();
    void _addComputerEntries(PCIDLIST_ABSOLUTE computer);

    std::vector<CDrivesMenuEntry> m_entries;
    CComPtr<IShellFolder> m_desktop;
    CComPtr<INavigateSupport> m_host;
    bool m_isFileSystemMode = false;
};
