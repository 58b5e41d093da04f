// CUnzipper: extracts ZIP archives into folders (minizip over zlib) for the
// shell service. Entries are walked in archive order, optionally filtered by
// extension; every entry lands below the chosen folder or not at all.
// One thread at a time (the caller's).
#pragma once

#include <WinTypes.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UnzipEntryInfo {
    std::string name;    // the stored path, "/" separated as stored
    std::string comment;
    DWORD version = 0;   // made by
    DWORD versionNeeded = 0;
    DWORD flags = 0;     // general-purpose flags
    DWORD compressionMethod = 0;
    DWORD dosTime = 0;   // DOS date (high 16 bits) and time (low 16 bits)
    DWORD crc = 0;
    ULONGLONG compressedSize = 0;
    ULONGLONG uncompressedSize = 0;
    DWORD internalAttributes = 0;
    DWORD externalAttributes = 0;
    bool isFolder = false; // the name ends in "/"
    bool isNameIntact = true; // false: the stored name holds a NUL
};

class CUnzipper {
public:
    // Opens archive when given; the default folder is set only when it opens.
    explicit CUnzipper(const std::string& archive = {});
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete; // owns the minizip handle
    CUnzipper& operator=(const CUnzipper&) = delete;

    bool OpenArchive(const std::string& path);
    void CloseArchive();
    bool GetEntryInfo(UnzipEntryInfo& info);
    // extension without its dot, case ignored; empty: every entry
    bool FirstEntry(std::string_view extension = {});
    bool NextEntry(std::string_view extension = {});
    // folder empty: the default folder (the archive's path without its extension)
    bool ExtractEntry(const std::string& folder = {}, bool flat = false);
    bool ExtractTo(const std::string& folder, bool flat = false);
    bool ExtractAll(const std::string& archive, const std::string& folder, bool flat = false);

    static bool CreateFolderChain(const std::string& folder);
    static bool CreateParentFolders(const std::string& filePath);
    static bool SetFileTimeFromDos(const std::string& path, DWORD dosTime);

    // The components an entry name stands for below the target folder;
    // nullopt for a name that could reach outside it or be read otherwise on
    // another system: empty, absolute, a drive prefix, a ".." component, a
    // backslash or a NUL in it.
    static std::optional<std::vector<std::string>> s_safeComponents(std::string_view name);
    // The default folder of an archive path: its last component's extension removed.
    static std::string s_defaultFolderOf(const std::string& archive);

    const std::string& defaultFolder() const { return m_defaultFolder; }

private:
    bool _matches(std::string_view extension);

    void* m_archive = nullptr; // unzFile; closed by CloseArchive
    std::string m_defaultFolder;
};
