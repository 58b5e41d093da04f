// CDrivesEnumeration: a list of the machine's drives (mounted volumes) with kind,
// display name, geometry, space and write protection; CEnumAllDrives: access to the
// one process-wide list under a process-wide mutex, from any thread.
//
// Choices made for this system:
// - A drive is a listed volume of the volume table (Volumes.h); the record's
//   "letter" is its root path ("/", "/home/"). Types are GetDriveType values;
//   a floppy (an fd* device) counts as removable (2) for the filter flags and is
//   recorded as DriveType::Floppy (100), so lists can still show it as a floppy.
// - Geometry: one "sector" per cluster; bytes per sector is the volume's cluster
//   size (f_frsize; 0 on network volumes, whose sizes on disk equal sizes). Cluster
//   counts are 64-bit, so large volumes with small clusters are not cut off.
// - Write protection is ST_RDONLY of the volume; a path that does not exist or that
//   no volume covers is not write protected.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <optional>
#include <vector>

// Refresh flags.
enum : int {
    kDrivesFixedOnly = 1,
    kDrivesNoFloppy = 2,
    kDrivesNoRemote = 4,
    kDrivesNoRemovable = 8,
    kDrivesNoCdRom = 16,
};

inline constexpr int kDriveTypeFloppy = 100;

struct CDriveInfo {
    CString m_letter;                     // the root path, with trailing "/"
    int m_type = 0;                       // GetDriveType value, 100 for a floppy
    CString m_displayName;                // never parsed back into a path
    std::uint32_t m_bytesPerSector = 0;   // 0 when the space query failed
    std::uint64_t m_freeClusters = 0;
    std::uint64_t m_totalClusters = 0;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_freeBytes = 0;        // available to this user
    bool m_isWriteProtected = false;
};

class KV_EXPORT CDrivesEnumeration {
public:
    CDrivesEnumeration() = default;
    virtual ~CDrivesEnumeration() = default;

    // Rebuilds the list from the process-wide volume table (its current snapshot).
    virtual void refresh(int flags);
    virtual int getCount() const;
    // Defined for index < getCount() only.
    virtual CDriveInfo& getDrive(unsigned index);
    virtual const CDriveInfo& getDrive(unsigned index) const;
    // Sums over the drives whose space query succeeded.
    virtual std::uint64_t getTotalSize() const;
    virtual std::uint64_t getTotalFreeSpace() const;

    // Fills geometry and space of a record from its root; zeroes them and answers
    // false when the query fails.
    static bool readDriveSpace(CDriveInfo& drive);
    // The root of the listed drive with that display name.
    std::optional<CString> rootOfDisplayName(const CString& displayName) const;

private:
    friend class CEnumAllDrives;
    std::vector<CDriveInfo> m_drives;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_freeBytes = 0;
};

// Access to the process-wide drive list (made empty when Basalon loads).
class KV_EXPORT CEnumAllDrives {
public:
    CEnumAllDrives() = default;
    virtual ~CEnumAllDrives() = default;

    // Under the mutex: the shared list's refresh without floppy drives.
    virtual void refresh();
    // Under the mutex: refreshes an empty shared list first, then copies it.
    virtual void fillDrivesEnumerator(CDrivesEnumeration& out) const;
};

// False unless type is 2 (removable); then true when the root's volume is on an
// fd* device.
KV_EXPORT bool isFloppyDrive(const CString& root, int type);
KV_EXPORT bool IsDriveWriteProtected(const CString& root);
