// IFileSystem: the file-system service's interface ("Omnivell.FileSystem"),
// in slot order with its dispatch identifiers, and its (empty) event
// interface. Scripts call it late-bound. Apartment-threaded.
#pragma once

#include "HelpersIds.h"
#include "IFileSystemNode.h"

// Gives native callers and scripts file, folder and path operations through one interface. A
// native caller goes by virtual-table slot and gets an HRESULT, mostly with a value through the
// last pointer. A script goes by name through the dispatch table at the end, which leads to the
// same methods except for the two content writers, where by-value wrappers step in. GetFile and
// GetFolder hand out node objects instead of plain values. Slot order, dispatch ids and the
// interface id are the contract with callers already built, so they must stay in step.
inline constexpr IID DIID__IFileSystemEvents = KvGuid("{4B463BB6-3ECD-4A87-893B-2F18C56A2F7A}");

// The slot numbers at the right count from 0: IUnknown takes 0 to 2 and IDispatch 3 to 6, so the
// first method here is 7. A virtual method put in just before CopyFile would take slot 11, and a
// caller built earlier would run it in place of CopyFile; everything after it would shift as well.
KV_DEFINE_IID(IFileSystem, "508C4B24-F1C4-4FBB-8C3C-68BD2F5B9609")
struct IFileSystem : IDispatch {
    virtual HRESULT ReadFile(BSTR path, BSTR* content) = 0;                                          // 7
    // The content comes through a pointer to the string, not as the string itself, which is why
    // scripts are led to _WriteFileDisp instead. The outcome has two channels, the HRESULT and the
    // LONG in result, and a caller has to look at both.
    virtual HRESULT WriteFile(BSTR path, BSTR* content, LONG* result) = 0;                           // 8
    virtual HRESULT ReadFileEnc(BSTR path, LONG codePage, BSTR* content) = 0;                        // 9
    virtual HRESULT WriteFileEnc(BSTR path, LONG codePage, BSTR* content, LONG* result) = 0;         // 10
    virtual HRESULT CopyFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, LONG* result) = 0; // 11
    virtual HRESULT DeleteFile(BSTR path, VARIANT_BOOL forceRO, LONG* result) = 0;                   // 12
    // Two flags of the same type stand side by side, so swapping overwrite and forceRO compiles
    // without a word. A script that leaves both out gets 0, which is VARIANT_FALSE, for each.
    virtual HRESULT MoveFile(BSTR source, BSTR destination, VARIANT_BOOL overwrite, VARIANT_BOOL forceRO,
                             LONG* result) = 0;                                                      // 13
    virtual HRESULT IsDirectory(BSTR path, VARIANT_BOOL* isDirectory) = 0;                           // 14
    virtual HRESULT get_itemExists(BSTR path, VARIANT_BOOL* exists) = 0;                             // 15
    virtual HRESULT CreateFolder(BSTR path, LONG* result) = 0;                                       // 16
    virtual HRESULT DeleteFolder(BSTR path, VARIANT_BOOL force, LONG* result) = 0;                   // 17
    virtual HRESULT CopyFolder(BSTR source, BSTR destination, VARIANT_BOOL overwrite, LONG* result) = 0; // 18
    virtual HRESULT get_readOnly(BSTR path, VARIANT_BOOL* value) = 0;                                // 19
    // The path is the property's index and the new value comes last, as COM expects of a property
    // put with arguments. Getter and setter share dispatch id 13 but take separate slots, so from
    // here on slot and id no longer differ by 6: GetFreeDiskSpace is slot 21 with id 14.
    virtual HRESULT put_readOnly(BSTR path, VARIANT_BOOL value) = 0;                                 // 20
    // Byte counts travel in a VARIANT because a LONG ends at 2,147,483,647: 3 GiB, or
    // 3,221,225,472 bytes, would not fit. GetFolderSize and GetFileSize do the same; a caller
    // should look at the variant's type before reading its value.
    virtual HRESULT GetFreeDiskSpace(BSTR path, VARIANT* bytes) = 0;                                 // 21
    virtual HRESULT PathAppend(BSTR path, BSTR app, BSTR* result) = 0;                               // 22
    virtual HRESULT PathGetFilename(BSTR path, BSTR* result) = 0;                                    // 23
    virtual HRESULT PathRemoveFileSpec(BSTR path, BSTR* result) = 0;                                 // 24
    virtual HRESULT GetFolderSize(BSTR path, VARIANT* bytes) = 0;                                    // 25
    virtual HRESULT GetDataFolder(BSTR extensionName, BSTR* folder) = 0;                             // 26
    virtual HRESULT get_tempFolder(BSTR* folder) = 0;                                                // 27
    virtual HRESULT PathGetExtension(BSTR path, BSTR* result) = 0;                                   // 28
    virtual HRESULT PathRemoveExtension(BSTR path, BSTR* result) = 0;                                // 29
    virtual HRESULT GetStartMenuPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) = 0; // 30
    virtual HRESULT GetStartMenuProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) = 0; // 31
    // By the COM rule for out pointers, the caller owns one reference to the returned object and
    // must release it. GetFolder follows the same rule, and returned strings are likewise the
    // caller's to free with SysFreeString.
    virtual HRESULT GetFile(BSTR path, IXFile** file) = 0;                                           // 32
    virtual HRESULT PathIsRoot(BSTR path, VARIANT_BOOL* isRoot) = 0;                                 // 33
    virtual HRESULT PathIsDrive(BSTR path, VARIANT_BOOL* isDrive) = 0;                               // 34
    virtual HRESULT GetFileSize(BSTR path, VARIANT* bytes) = 0;                                      // 35
    virtual HRESULT GetFolder(BSTR path, IXFolder** folder) = 0;                                     // 36
    // Unlike ReadFileEnc, which takes the code page by value, this one takes the address of a
    // LONG. The dispatch table binds it directly, with no by-value wrapper like those of the
    // writers.
    virtual HRESULT ReadFileEx(BSTR path, LONG* detectCP, BSTR* content) = 0;                        // 37
    virtual HRESULT GetNetSharesInfo(BSTR computer, IDispatch** shares) = 0;                         // 38
    // visit is an object supplied by the caller, and no value comes back through a pointer, so
    // what the traversal finds can reach the caller only by way of that object.
    virtual HRESULT TraverseFolder(BSTR path, IDispatch* visit) = 0;                                 // 39
    virtual HRESULT PathIsPrefix(BSTR left, BSTR right, VARIANT_BOOL* isPrefix) = 0;                 // 40
    virtual HRESULT PathCompare(BSTR left, BSTR right, LONG* order) = 0;                             // 41
    virtual HRESULT GetStartupProgramsPath(VARIANT_BOOL defUser, VARIANT_BOOL allUsers, BSTR* folder) = 0; // 42
    virtual HRESULT GetCommonDataFolder(BSTR extensionName, BSTR* folder) = 0;                       // 43
    virtual HRESULT GetDefaultDataFolder(BSTR extensionName, BSTR* folder) = 0;                      // 44
    virtual HRESULT get_documentsFolder(BSTR* folder) = 0;                                           // 45
    virtual HRESULT get_systemFolder(BSTR* folder) = 0;                                              // 46
    virtual HRESULT GetSpecialFolder(BSTR folderName, BSTR* folder) = 0;                             // 47
    // No result pointer here, nor in DeferDeleteFile and DeferMoveFile: the HRESULT is the whole
    // answer, unlike DeleteFile and MoveFile with their extra LONG.
    virtual HRESULT PathMakeSystemFolder(BSTR path) = 0;                                             // 48
    virtual HRESULT GetProfilesDirectory(BSTR* folder) = 0;                                          // 49
    virtual HRESULT DeferDeleteFile(BSTR path) = 0;                                                  // 50
    virtual HRESULT DeferMoveFile(BSTR source, BSTR destination) = 0;                                // 51
    virtual HRESULT MakeTempFileName(BSTR baseName, BSTR* name) = 0;                                 // 52
    virtual HRESULT MakeUniqPath(BSTR path, BSTR* result) = 0;                                       // 53
    virtual HRESULT FindFiles(BSTR mask, VARIANT_BOOL omitFolders, IDispatch** found) = 0;           // 54
    virtual HRESULT GetPublicFolder(BSTR* folder) = 0;                                               // 55

    // WriteFile and WriteFileEnc as scripts call them: the content by value.
    HRESULT _WriteFileDisp(BSTR path, BSTR content, LONG* result);
    // Neither wrapper is virtual, so they take no slot and can change without moving the table
    // that native callers use. Their parameter order still matters to scripts, which pass
    // arguments by position.
    HRESULT _WriteFileEncDisp(BSTR path, LONG codePage, BSTR content, LONG* result);

protected:
    // Protected, so that nobody deletes the object through an interface pointer; its lifetime goes
    // by AddRef and Release. Not virtual, because a virtual destructor would add entries of its
    // own to the virtual table.
    ~IFileSystem() = default;
};

// The first number is the dispatch id, not the slot, and the two must not be aligned: ids 39 and
// 47 to 56 are not used, so MakeTempFileName is 46 and MakeUniqPath 57. KvOptional gives the
// defaults of the last input parameters, the result pointer not counted: the single "0" of
// CopyFile stands for overwrite, the two of GetStartMenuPath for defUser and allUsers. A change to
// a signature above has to be matched here.
KV_BEGIN_DISPATCH_TABLE(IFileSystem)
    KV_DISP_METHOD(1, "ReadFile", ReadFile)
    KV_DISP_METHOD(2, "WriteFile", _WriteFileDisp)
    KV_DISP_METHOD(3, "ReadFileEnc", ReadFileEnc)
    KV_DISP_METHOD(4, "WriteFileEnc", _WriteFileEncDisp)
    KV_DISP_METHOD(5, "CopyFile", CopyFile, KvOptional{"0"})
    KV_DISP_METHOD(6, "DeleteFile", DeleteFile, KvOptional{"0"})
    KV_DISP_METHOD(7, "MoveFile", MoveFile, KvOptional{"0", "0"})
    KV_DISP_METHOD(8, "IsDirectory", IsDirectory)
    KV_DISP_PROPGET(9, "itemExists", get_itemExists)
    KV_DISP_METHOD(10, "CreateFolder", CreateFolder)
    KV_DISP_METHOD(11, "DeleteFolder", DeleteFolder, KvOptional{"0"})
    KV_DISP_METHOD(12, "CopyFolder", CopyFolder, KvOptional{"0"})
    KV_DISP_PROPGET(13, "readOnly", get_readOnly)
    KV_DISP_PROPPUT(13, "readOnly", put_readOnly)
    KV_DISP_METHOD(14, "GetFreeDiskSpace", GetFreeDiskSpace)
    KV_DISP_METHOD(15, "PathAppend", PathAppend)
    KV_DISP_METHOD(16, "PathGetFilename", PathGetFilename)
    KV_DISP_METHOD(17, "PathRemoveFileSpec", PathRemoveFileSpec)
    KV_DISP_METHOD(18, "GetFolderSize", GetFolderSize)
    KV_DISP_METHOD(19, "GetDataFolder", GetDataFolder, KvOptional{""})
    KV_DISP_PROPGET(20, "tempFolder", get_tempFolder)
    KV_DISP_METHOD(21, "PathGetExtension", PathGetExtension)
    KV_DISP_METHOD(22, "PathRemoveExtension", PathRemoveExtension)
    KV_DISP_METHOD(23, "GetStartMenuPath", GetStartMenuPath, KvOptional{"0", "0"})
    KV_DISP_METHOD(24, "GetStartMenuProgramsPath", GetStartMenuProgramsPath, KvOptional{"0", "0"})
    KV_DISP_METHOD(25, "GetFile", GetFile)
    KV_DISP_METHOD(26, "PathIsRoot", PathIsRoot)
    KV_DISP_METHOD(27, "PathIsDrive", PathIsDrive)
    KV_DISP_METHOD(28, "GetFileSize", GetFileSize)
    KV_DISP_METHOD(29, "GetFolder", GetFolder)
    KV_DISP_METHOD(30, "ReadFileEx", ReadFileEx)
    KV_DISP_METHOD(31, "GetNetSharesInfo", GetNetSharesInfo, KvOptional{""})
    KV_DISP_METHOD(32, "TraverseFolder", TraverseFolder)
    KV_DISP_METHOD(33, "PathIsPrefix", PathIsPrefix)
    KV_DISP_METHOD(34, "PathCompare", PathCompare)
    KV_DISP_METHOD(35, "GetStartupProgramsPath", GetStartupProgramsPath, KvOptional{"0", "0"})
    KV_DISP_METHOD(36, "GetCommonDataFolder", GetCommonDataFolder, KvOptional{""})
    KV_DISP_METHOD(37, "GetDefaultDataFolder", GetDefaultDataFolder, KvOptional{""})
    KV_DISP_PROPGET(38, "documentsFolder", get_documentsFolder)
    KV_DISP_PROPGET(40, "systemFolder", get_systemFolder)
    KV_DISP_METHOD(41, "GetSpecialFolder", GetSpecialFolder)
    KV_DISP_METHOD(42, "PathMakeSystemFolder", PathMakeSystemFolder)
    KV_DISP_METHOD(43, "GetProfilesDirectory", GetProfilesDirectory)
    KV_DISP_METHOD(44, "DeferDeleteFile", DeferDeleteFile)
    KV_DISP_METHOD(45, "DeferMoveFile", DeferMoveFile)
    KV_DISP_METHOD(46, "MakeTempFileName", MakeTempFileName)
    KV_DISP_METHOD(57, "MakeUniqPath", MakeUniqPath)
    KV_DISP_METHOD(58, "FindFiles", FindFiles, KvOptional{"0"})
    KV_DISP_METHOD(59, "GetPublicFolder", GetPublicFolder)
KV_END_DISPATCH_TABLE()
