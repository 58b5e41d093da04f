// ShellTypes: the shell's value types and flag words as the ported code spells
// them: item identifier lists, STRRET, SHFILEINFOA, the SFGAO_/SHCONTF_/SHGDN_/
// SHGFI_/CSIDL_/SHCNE_ constants and the file operation structure. Header only.
#pragma once

#include <IconHandle.h>
#include <WinTypes.h>
#include <com/ComTypes.h>

#include <cstddef>
#include <cstdint>

// Defines the plain data layouts and numbers that pass between shell callers and folders; nothing
// here runs. Item lists are byte runs walked by size, and STRRET is a union read by its tag. The
// constants come in two sorts: flag words, combined with | and tested with &, and plain numbers
// such as the CSIDL_ folders and SW_ commands, compared for equality. Several flag groups also
// have a zero member, which no & test can find. The values are those of Windows, so ported code
// that passes or stores raw numbers depends on them.
typedef std::uintptr_t DWORD_PTR;
typedef std::uintptr_t UINT_PTR;
// Pointer-wide like the types around it, so a pointer survives the trip through a parameter;
// LPARAM and LRESULT are signed, WPARAM is not.
typedef std::intptr_t LPARAM;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LRESULT;

// One item of a list: its 2-byte size counts the whole item, size field included.
// Our items hold a kind byte after the size, then the payload (ItemIdList.h).
#pragma pack(push, 1)
struct SHITEMID {
    // The distance in bytes to the next item, and 0 for the terminator. A kind byte with a 5-byte
    // payload gives 2 + 1 + 5 = 8. Packing lets items start at odd addresses and keeps padding out
    // of the layout.
    USHORT cb;
    // Declared with one element but really cb - 2 bytes long, so sizeof says nothing about an
    // item's true size.
    BYTE abID[1];
};
// Names only the first item; the others follow directly in memory, up to an item whose cb is 0.
// Copying the struct by value would therefore lose the rest of the list.
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
// These names all stand for the same struct. The compiler checks const but not absolute against
// relative or child, so passing the wrong sort of list compiles without a word.
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const ITEMIDLIST* PCUIDLIST_RELATIVE;
typedef ITEMIDLIST* PITEMID_CHILD;

// Counts the terminator, so 259 characters are usable.
inline constexpr int MAX_PATH = 260;

// STRRET: a display name as GetDisplayNameOf hands it back. Ours always come as
// STRRET_WSTR (task memory, lossless UTF-16); StrRetTo* read every kind.
inline constexpr UINT STRRET_WSTR = 0;
inline constexpr UINT STRRET_OFFSET = 1;
inline constexpr UINT STRRET_CSTR = 2;
// uType must be read first, because it says which union member is valid. Only pOleStr refers to
// separate memory that has to be freed; the other two live inside the struct or the item.
struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;
        UINT uOffset;
        char cStr[MAX_PATH];
    };
};

// Attributes (IShellFolder::GetAttributesOf, SHGFI_ATTRIBUTES).
typedef ULONG SFGAOF;
// CANCOPY, CANMOVE and CANLINK have the same bits as DROPEFFECT_COPY, MOVE and LINK (1, 2, 4), so
// masking attributes with 7 gives the permitted drop effects. Renumbering either group breaks that
// match.
inline constexpr SFGAOF SFGAO_CANCOPY = 0x1;
inline constexpr SFGAOF SFGAO_CANMOVE = 0x2;
inline constexpr SFGAOF SFGAO_CANLINK = 0x4;
inline constexpr SFGAOF SFGAO_STORAGE = 0x8;
inline constexpr SFGAOF SFGAO_CANRENAME = 0x10;
inline constexpr SFGAOF SFGAO_CANDELETE = 0x20;
inline constexpr SFGAOF SFGAO_HASPROPSHEET = 0x40;
inline constexpr SFGAOF SFGAO_DROPTARGET = 0x100;
inline constexpr SFGAOF SFGAO_ENCRYPTED = 0x2000;
inline constexpr SFGAOF SFGAO_ISSLOW = 0x4000;
inline constexpr SFGAOF SFGAO_GHOSTED = 0x8000;
inline constexpr SFGAOF SFGAO_LINK = 0x10000;
inline constexpr SFGAOF SFGAO_SHARE = 0x20000;
inline constexpr SFGAOF SFGAO_READONLY = 0x40000;
inline constexpr SFGAOF SFGAO_HIDDEN = 0x80000;
inline constexpr SFGAOF SFGAO_NONENUMERATED = 0x100000;
inline constexpr SFGAOF SFGAO_NEWCONTENT = 0x200000;
inline constexpr SFGAOF SFGAO_STREAM = 0x400000;
inline constexpr SFGAOF SFGAO_STORAGEANCESTOR = 0x800000;
// A request rather than a property: it asks for a check that the item is still there.
inline constexpr SFGAOF SFGAO_VALIDATE = 0x1000000;
inline constexpr SFGAOF SFGAO_REMOVABLE = 0x2000000;
inline constexpr SFGAOF SFGAO_COMPRESSED = 0x4000000;
inline constexpr SFGAOF SFGAO_BROWSABLE = 0x8000000;
inline constexpr SFGAOF SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr SFGAOF SFGAO_FOLDER = 0x20000000;
inline constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000;
// Bit 31, so a mask holding it turns negative when kept in a signed 32-bit integer.
inline constexpr SFGAOF SFGAO_HASSUBFOLDER = 0x80000000;

// EnumObjects flags.
typedef DWORD SHCONTF;
// Folders and other items are asked for separately; 0x60 asks for both, and hidden ones need a
// further bit.
inline constexpr SHCONTF SHCONTF_FOLDERS = 0x20;
inline constexpr SHCONTF SHCONTF_NONFOLDERS = 0x40;
inline constexpr SHCONTF SHCONTF_INCLUDEHIDDEN = 0x80;
inline constexpr SHCONTF SHCONTF_SHAREABLE = 0x400;
inline constexpr SHCONTF SHCONTF_STORAGE = 0x800;

// GetDisplayNameOf flags.
typedef DWORD SHGDNF;
// Zero, so it means that no other bit is set. FORPARSING joins with INFOLDER as 0x8001 to ask for
// a name relative to the folder.
inline constexpr SHGDNF SHGDN_NORMAL = 0x0;
inline constexpr SHGDNF SHGDN_INFOLDER = 0x1;
inline constexpr SHGDNF SHGDN_FOREDITING = 0x1000;
inline constexpr SHGDNF SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr SHGDNF SHGDN_FORPARSING = 0x8000;

// CompareIDs lParam.
inline constexpr LPARAM SHCIDS_COLUMNMASK = 0x0000FFFF;
// Flags sit above the 16 column bits, so the column must be masked out first: 0x80000003 & 0xFFFF
// is column 3.
inline constexpr LPARAM SHCIDS_ALLFIELDS = 0x80000000;
inline constexpr LPARAM SHCIDS_CANONICALONLY = 0x10000000;

// SHGetFileInfoA flags.
inline constexpr UINT SHGFI_ICON = 0x100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x200;
inline constexpr UINT SHGFI_TYPENAME = 0x400;
inline constexpr UINT SHGFI_ATTRIBUTES = 0x800;
inline constexpr UINT SHGFI_ICONLOCATION = 0x1000;
inline constexpr UINT SHGFI_EXETYPE = 0x2000;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x4000;
inline constexpr UINT SHGFI_LINKOVERLAY = 0x8000;
inline constexpr UINT SHGFI_SELECTED = 0x10000;
inline constexpr UINT SHGFI_ATTR_SPECIFIED = 0x20000;
// Zero is the default size; test SHGFI_SMALLICON to tell the sizes apart.
inline constexpr UINT SHGFI_LARGEICON = 0x0;
inline constexpr UINT SHGFI_SMALLICON = 0x1;
inline constexpr UINT SHGFI_OPENICON = 0x2;
inline constexpr UINT SHGFI_SHELLICONSIZE = 0x4;
inline constexpr UINT SHGFI_PIDL = 0x8;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;

// Attribute words SHGetFileInfoA takes with SHGFI_USEFILEATTRIBUTES.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
// A bit of its own and not zero, so whether a name is a folder is told by FILE_ATTRIBUTE_DIRECTORY
// alone.
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// Display name and type name are UTF-8 bytes, cut at a character boundary.
struct SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    char szDisplayName[MAX_PATH];
    // Holds 79 bytes and a NUL, which is fewer than 79 characters when the text is not plain
    // ASCII.
    char szTypeName[80];
};

// Special folders (SHGetSpecialFolderLocation).
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_CONTROLS = 0x0003;
inline constexpr int CSIDL_PRINTERS = 0x0004;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_STARTMENU = 0x000B;
inline constexpr int CSIDL_MYDOCUMENTS = 0x000C;
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;
inline constexpr int CSIDL_NETWORK = 0x0012;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
// The only flag among these numbers: 0x801A is CSIDL_APPDATA with creation asked for, and must be
// masked before comparing.
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Change notification events and item kinds (ChangeNotify.h).
inline constexpr LONG SHCNE_RENAMEITEM = 0x00000001;
inline constexpr LONG SHCNE_CREATE = 0x00000002;
inline constexpr LONG SHCNE_DELETE = 0x00000004;
inline constexpr LONG SHCNE_MKDIR = 0x00000008;
inline constexpr LONG SHCNE_RMDIR = 0x00000010;
inline constexpr LONG SHCNE_MEDIAINSERTED = 0x00000020;
inline constexpr LONG SHCNE_MEDIAREMOVED = 0x00000040;
inline constexpr LONG SHCNE_DRIVEREMOVED = 0x00000080;
inline constexpr LONG SHCNE_DRIVEADD = 0x00000100;
inline constexpr LONG SHCNE_ATTRIBUTES = 0x00000800;
inline constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
inline constexpr LONG SHCNE_UPDATEITEM = 0x00002000;
inline constexpr LONG SHCNE_RENAMEFOLDER = 0x00020000;
inline constexpr LONG SHCNE_FREESPACE = 0x00040000;
// Leaves the sign bit clear, so the mask stays positive in a LONG.
inline constexpr LONG SHCNE_ALLEVENTS = 0x7FFFFFFF;
inline constexpr UINT SHCNF_IDLIST = 0x0000;
inline constexpr UINT SHCNF_PATHA = 0x0001;
// Contains the bit of SHCNF_PATHA, so kinds are compared whole after masking: 0x1005 & SHCNF_TYPE
// is 5, a UTF-16 path.
inline constexpr UINT SHCNF_PATHW = 0x0005;
inline constexpr UINT SHCNF_TYPE = 0x00FF;
inline constexpr UINT SHCNF_FLUSH = 0x1000;
inline constexpr int SHCNRF_InterruptLevel = 0x0001;
inline constexpr int SHCNRF_ShellLevel = 0x0002;
inline constexpr int SHCNRF_RecursiveInterrupt = 0x1000;
inline constexpr int SHCNRF_NewDelivery = 0x8000;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Drop effects and key states (drag and drop).
inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
inline constexpr DWORD MK_LBUTTON = 0x1;
inline constexpr DWORD MK_RBUTTON = 0x2;
inline constexpr DWORD MK_SHIFT = 0x4;
inline constexpr DWORD MK_CONTROL = 0x8;
inline constexpr DWORD MK_MBUTTON = 0x10;
inline constexpr DWORD MK_ALT = 0x20;
// Signed, so points left of or above the origin can be expressed.
struct POINTL {
    LONG x;
    LONG y;
};
