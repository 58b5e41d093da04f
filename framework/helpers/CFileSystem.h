// CFileSystem: the file-system service ("Omnivell.FileSystem") for scripts and
// programs: whole text files in a chosen or detected code page, copies, moves
// and deletes, attributes and sizes, path text, special and product folders,
// folder walks with a script callback, file searches, network shares, and
// file and folder objects. Apartment-threaded: the creating thread only.
//
// Choices for this system:
// - Creation fails with the HRESULT of a missing core object (the code-page
//   service, the object loader) after reporting it; the process goes on.
// - Writing a text file replaces it atomically (temporary file beside it,
//   fsync, rename; the file keeps its mode, a link stays a link); text the
//   code page cannot carry is an error, nothing is written.
// - Reading recognises the UTF-8 byte-order mark as code page 65001 beside
//   the UTF-16 marks; only regular files are read.
// - Walks, folder sizes and tree removal never follow a symbolic link (it is
//   visited, counted and removed as itself) and never enter another volume.
// - MakeTempFileName creates the file (mkstemp, mode 0600) and returns its
//   name; a base name holding "/" is refused with E_INVALIDARG.
// - File masks match "*" and "?" ASCII case-insensitively, as extensions
//   compare here; "*.*" matches every name.
// - DeferDeleteFile/DeferMoveFile record the operation in the machine hive's
//   PendingFileRenameOperations (source, then destination, "" for a delete and
//   "!" before a destination that may be replaced); carrying them out at the
//   next start is the job of the program that starts first.
// - PathMakeSystemFolder answers error 50: no folder here carries a system
//   attribute. Special folders are the XDG folders (see OmnivellPaths.h).
#pragma once

#include "IFileSystem.h"
#include "II18N.h"

#include <framework/loader/IObjectLoader.h>

#include <optional>
#include <string>

class CFileSystem : public CComObjectRoot,
                    public CComCoClass<CFileSystem, &CLSID_FileSystem>,
                    public IDispatchImpl<IFileSystem>,
                    public IConnectionPointContainerImpl<&DIID__IFileSystemEvents> {
public:
    KV_DECLARE_REGISTRY("Omnivell.FileSystem.1", "Omnivell.FileSystem", "FileSystem Class")
    BEGIN_COM_MAP(CFileSystem)
    COM_INTERFACE_ENTRY(IFileSystem)
    COM_INTERFACE_ENTRY(IDispatch)
    KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    HRESULT FinalConstruct();

    // IFileSystem (text files: CFileSystem.cpp)
    HRESULT ReadFile(BSTR path, BSTR* content) noexcept override;
    HRESULT WriteFile(BSTR path, BSTR* content, LONG* result) noexcept override;
    HRESULT ReadFileEnc(BSTR path, LONG codePage, BSTR* content) noexcept override;
    HRESULT WriteFileEnc(BSTR path, LONG codePage, BSTR* content, LONG* result) noexcept override;
    HRESULT ReadFileEx(BSTR path, LONG* detectCP, BSTR* content) noexcept override;
    // files and folders (CFileSystemItems.cpp)
    HRESULT CopyFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, LONG* result) noexcept override;
    HRESULT DeleteFile(BSTR path, VARIANT_BOOL forceRO, LONG* result) noexcept override;
    HRESULT MoveFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, VARIANT_BOOL forceRO, LONG* result) noexcept override;
    HRESULT IsDirectory(BSTR path, VARIANT_BOOL* isDirectory) noexcept override;
    HRESULT get_itemExists(BSTR path, VARIANT_BOOL* exists) noexcept override;
    HRESULT CreateFolder(BSTR path, LONG* result) noexcept override;
    HRESULT DeleteFolder(BSTR path, VARIANT_BOOL force, LONG* result) noexcept override;
    HRESULT CopyFolder(BSTR source, BSTR destination, VARIANT_BOOL overwrite, LONG* result) noexcept override;
    HRESULT get_readOnly(BSTR path, VARIANT_BOOL* value) noexcept override;
    HRESULT put_readOnly(BSTR path, VARIANT_BOOL value) noexcept override;
    HRESULT GetFreeDiskSpace(BSTR path, VARIANT* bytes) noexcept override;
    HRESULT GetFile(BSTR path, IXFile** file) noexcept override;
    HRESULT GetFileSize(BSTR path, VARIANT* bytes) noexcept override;
    HRESULT GetFolder(BSTR path, IXFolder** folder) noexcept override;
    HRESULT DeferDeleteFile(BSTR path) noexcept override;
    HRESULT DeferMoveFile(BSTR source, BSTR destination) noexcept override;
    HRESULT MakeTempFileName(BSTR baseName, BSTR* name) noexcept override;
    HRESULT PathMakeSystemFolder(BSTR path) noexcept override;
    HRESULT GetNetSharesInfo(BSTR computer, IDispatch** shares) noexcept override;
    // walks and searches (CFileSystemWalk.cpp)
    HRESULT GetFolderSize(BSTR path, VARIANT* bytes) noexcept override;
    HRESULT TraverseFolder(BSTR path, IDispatch* visit) noexcept override;
    HRESULT FindFiles(BSTR mask, VARIANT_BOOL omitFolders, IDispatch** found) noexcept override;
    // path text and special folders (CFileSystemPaths.cpp)
    HRESULT PathAppend(BSTR path, BSTR app, BSTR* result) noexcept override;
    HRESULT PathGetFilename(BSTR path, BSTR* result) noexcept override;
    HRESULT PathRemoveFileSpec(BSTR path, BSTR* result) noexcept override;
    HRESULT PathGetExtension(BSTR path, BSTR* result) noexcept override;
    HRESULT PathRemoveExtension(BSTR path, BSTR* result) noexcept override;
    HRESULT PathIsRoot(BSTR path, VARIANT_BOOL* isRoot) noexcept override;
    HRESULT PathIsDrive(BSTR path, VARIANT_BOOL* isDrive) noexcept override;
    HRESULT PathIsPrefix(BSTR left, BSTR right, VARIANT_BOOL* isPrefix) noexcept override;
    HRESULT PathCompare(BSTR left, BSTR right, LONG* order) noexcept override;
    HRESULT MakeUniqPath(BSTR path, BSTR* result) noexcept override;
    HRESULT GetDataFolder(BSTR extensionName, BSTR* folder) noexcept override;
    HRESULT GetCommonDataFolder(BSTR extensionName, BSTR* folder) noexcept override;
    HRESULT GetDefaultDataFolder(BSTR extensionName, BSTR* folder) noexcept override;
    HRESULT get_tempFolder(BSTR* folder) noexcept override;
    HRESULT get_documentsFolder(BSTR* folder) noexcept override;
    HRESULT get_systemFolder(BSTR* folder) noexcept override;
    HRESULT GetStartMenuPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept override;
    HRESULT GetStartMenuProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept override;
    HRESULT GetStartupProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) noexcept override;
    HRESULT GetSpecialFolder(BSTR folderName, BSTR* folder) noexcept override;
    HRESULT GetProfilesDirectory(BSTR* folder) noexcept override;
    HRESULT GetPublicFolder(BSTR* folder) noexcept override;

    // The kind of text a path names: CDT_HTML, CDT_XML or CDT_TEXT.
    static tagEConversionDataType kindOfPath(const std::string& path);
    static bool isMarkupExtension(const std::string& path);

private:
    // codePage -1: detect; *usedCodePage (when given) starts at -1.
    HRESULT _readFileContent(const std::string& path, LONG codePage, BSTR* content, LONG* usedCodePage);
    // codePage -1: as the content names it, else the active code page.
    HRESULT _writeFileContent(BSTR path, LONG codePage, BSTR content);
    HRESULT _recordPendingOperation(const std::string& source, const std::string& destination);

    CComPtr<II18N> m_i18n;            // the code-page service, made with the service
    CComPtr<IObjectLoader> m_loader;  // for Wendiro's collections and hash tables
    std::string m_tempFolder;         // without a trailing "/"
    std::string m_systemFolder;
    std::optional<std::string> m_publicFolder; // on the first GetPublicFolder
};

// A result string for *out from 8-bit text (E_POINTER for a null out, E_OUTOFMEMORY).
HRESULT KvFileSystemCopyOut(const std::string& text, BSTR* out);
// The HRESULT (with error information) of errno for path.
HRESULT KvFileSystemErrno(int err, const std::string& path);
