// CSystemImageList: the one process-wide indexed list of the shell's icons. An
// index stands for an icon of the desktop icon theme by name ("folder",
// "text-x-generic", "drive-harddisk"), so every file of one type shares one
// index and one icon; indexes are never reused. User-interface thread for icons
// (they hold pixmaps); indexOf may be called from any thread.
//
// Choices made here: the first indexes are fixed (kIconIndex* below) so code
// that names a stock index (a default folder, a drive) gets a fitting icon; an
// icon the theme lacks falls back to QFileIconProvider's standard icon of its kind.
#pragma once

#include "ShellTypes.h"

#include <QIcon>
#include <QString>

#include <memory>

inline constexpr int kIconIndexFile = 0;
inline constexpr int kIconIndexDocument = 1;
inline constexpr int kIconIndexProgram = 2;
inline constexpr int kIconIndexFolder = 3;
inline constexpr int kIconIndexFolderOpen = 4;
inline constexpr int kIconIndexFloppy = 5;
inline constexpr int kIconIndexRemovable = 6;
inline constexpr int kIconIndexHardDisk = 7;
inline constexpr int kIconIndexNetworkDrive = 8;
inline constexpr int kIconIndexUnknownFolder = 9;
inline constexpr int kIconIndexCdRom = 10;
inline constexpr int kIconIndexRamDisk = 11;
inline constexpr int kIconIndexNetwork = 12;
inline constexpr int kIconIndexComputer = 13;
inline constexpr int kIconIndexDesktop = 14;
inline constexpr int kIconIndexControlPanel = 15;
inline constexpr int kIconIndexPrinters = 16;
inline constexpr int kIconIndexLink = 17;

// The kind of standard icon a theme name falls back to.
enum class ShellIconKind { File, Folder, Drive, Network, Computer, Desktop };

class KV_EXPORT CSystemImageList {
public:
    static CSystemImageList& instance();
    CSystemImageList(const CSystemImageList&) = delete; // one per process
    CSystemImageList& operator=(const CSystemImageList&) = delete;

    // The index of a theme icon name, added on first use.
    int indexOf(const QString& themeName, ShellIconKind kind);
    // The icon at an index (made on first use); a null icon for a bad index.
    QIcon icon(int index);
    // The theme name at an index; empty for a bad index.
    QString themeName(int index) const;
    int count() const;

    // Pixel sizes of the two views of the list.
    static constexpr int kSmallSize = 16;
    static constexpr int kLargeSize = 32;

private:
    CSystemImageList();
    ~CSystemImageList();
    class CImp;
    std::unique_ptr<CImp> m_imp;
};

typedef CSystemImageList* HIMAGELIST;

inline constexpr UINT ILD_NORMAL = 0;
// A new icon handle for the list's image (DestroyIcon it); null for a bad index.
KV_EXPORT HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
KV_EXPORT int ImageList_GetImageCount(HIMAGELIST list);
// The list SHGetFileInfoA hands back as its result with SHGFI_SYSICONINDEX.
KV_EXPORT HIMAGELIST KvImageListFromHandle(DWORD_PTR handle);
