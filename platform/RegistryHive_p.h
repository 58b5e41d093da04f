// CRegistryHive: one registry hive file (HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE) and its cached tree. Readers re-read the file when it
// changed; a writer takes the hive's flock lock, re-reads, applies its one
// change and renames a new file into place. Any thread (one mutex per hive).
// Private to the registry module.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The case-folded form names are compared by (case-insensitive, case-preserving).
std::string registryFoldName(std::string_view name);

struct CRegValue {
    std::string name;
    std::string fold;
    DWORD type = 0;
    std::string data; // the bytes RegQueryValueEx hands out (strings NUL-terminated)
};

struct CRegKey {
    std::string name;
    std::string fold;
    std::vector<std::unique_ptr<CRegKey>> children; // in file order
    std::vector<CRegValue> values;

    CRegKey* findChild(std::string_view name) const;
    CRegKey* findPath(const std::vector<std::string>& path) const;
    CRegValue* findValue(std::string_view name);
    const CRegValue* findValue(std::string_view name) const;
    CRegKey& addChild(std::string_view name);
    bool removeChild(std::string_view name);
    bool removeValue(std::string_view name);
    void setValue(std::string_view name, DWORD type, std::string data);
};

class CRegistryHive {
public:
    enum class Kind { CurrentUser, LocalMachine };

    explicit CRegistryHive(Kind kind) : m_kind(kind) {}
    CRegistryHive(const CRegistryHive&) = delete; // owns the cache of one file
    CRegistryHive& operator=(const CRegistryHive&) = delete;

    // The hive file for the environment as it is now.
    std::string filePath() const;

    // Runs `reader` on the current tree; false and an error code (ERROR_BADDB)
    // when the file cannot be read as a hive.
    DWORD read(const std::function<void(const CRegKey& root)>& reader);

    // After re-reading a changed file: a number that differs from every earlier
    // one whenever the tree may have changed since (a re-read, another file, a
    // write), so a copy taken from the tree stays good while it holds.
    DWORD generation(std::uint64_t& out);

    // Locks the file, re-reads it, runs `change`; when that answers
    // ERROR_SUCCESS and sets `changed`, writes the new file. Answers the error.
    // The first time a write fails for the hive's own sake (damaged, its
    // folder or file read-only, the disk full) the registry's problem handler
    // is told (KvSetRegistryProblemHandler), once until a write succeeds again.
    DWORD write(const std::function<DWORD(CRegKey& root, bool& changed)>& change);

    // Whether a write could replace the file (file and folder writable, or the
    // nearest existing folder writable when they are still missing).
    bool isWritable() const;

    // The modification time of the file as a FILETIME tick count (0 if absent).
    std::uint64_t fileTimeTicks();

private:
    struct Identity {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };

    DWORD _refresh(const std::string& path);  // with m_mutex held
    DWORD _write(const std::string& path, const std::function<DWORD(CRegKey& root, bool& changed)>& change,
                 bool& isHiveFault, bool& isSaved);  // with m_mutex held
    DWORD _load(const std::string& path);
    DWORD _save(const std::string& path);

    const Kind m_kind;
    std::mutex m_mutex;
    std::string m_cachedPath;    // the file m_root was read from
    bool m_valid = false;        // m_root reflects m_identity of m_cachedPath
    bool m_corrupt = false;      // the file is no hive: readable as empty, never overwritten
    bool m_isFaultReported = false; // the problem handler was told about m_reportedPath
    std::string m_reportedPath;
    Identity m_identity;
    std::unique_ptr<CRegKey> m_root = std::make_unique<CRegKey>();
    std::uint64_t m_generation = 1; // see generation(); raised with m_mutex held
};

// Tells the registry's problem handler that the hive file cannot be written.
void registryReportUnwritable(const std::string& hivePath, DWORD error);

CRegistryHive& currentUserHive();
CRegistryHive& localMachineHive();
