// CDrivesEnumeration, CEnumAllDrives: the drive list over the volume table, and the
// process-wide shared copy.
#include "CDrivesEnumeration.h"

#include <Sync.h>
#include <Volumes.h>

#include <sys/stat.h>

namespace {

// The shared list and its guard: owned by Basalon, alive while it is loaded.
struct CSharedDrives {
    // Guards m_list; both methods of CEnumAllDrives hold it for their whole work on the list.
    CMutex m_mutex;
    CDrivesEnumeration m_list;
};

CSharedDrives& sharedDrives()
{
    static CSharedDrives s_shared;
    return s_shared;
}

// GetDriveType's answer: a floppy is a removable drive to the filter flags.
int systemDriveType(DriveType type)
{
    return type == DriveType::Floppy ? int(DriveType::Removable) : int(type);
}

// Each flag can only remove drives. Since a floppy arrives here with the removable type,
// kDrivesNoRemovable drops it as well, while kDrivesNoFloppy drops floppies and keeps other
// removable drives.
bool isLeftOut(int flags, int type, bool isFloppy)
{
    return ((flags & kDrivesFixedOnly) && type != int(DriveType::Fixed))
        || ((flags & kDrivesNoRemote) && type == int(DriveType::Remote))
        || ((flags & kDrivesNoCdRom) && type == int(DriveType::CdRom))
        || ((flags & kDrivesNoRemovable) && type == int(DriveType::Removable))
        || ((flags & kDrivesNoFloppy) && type == int(DriveType::Removable) && isFloppy);
}

} // namespace

void CDrivesEnumeration::refresh(int flags)
{
    m_drives.clear();
    m_totalBytes = 0;
    m_freeBytes = 0;
    const auto table = CVolumeTable::defaultTable();
    for (const CVolumeInfo& volume : table->listVolumes()) {
        const int type = systemDriveType(volume.driveType);
        const bool isFloppy = volume.driveType == DriveType::Floppy;
        if (isLeftOut(flags, type, isFloppy))
            continue;
        CDriveInfo drive;
        drive.m_letter = volume.rootPath;
        // The filter above saw the removable type; the record keeps the floppy's own value so that
        // the two can be told apart.
        drive.m_type = isFloppy ? kDriveTypeFloppy : type;
        drive.m_displayName = volume.displayName;
        // A drive whose space cannot be read stays in the list with zeros and adds nothing to the
        // totals.
        if (readDriveSpace(drive)) {
            m_totalBytes += drive.m_totalBytes;
            m_freeBytes += drive.m_freeBytes;
        }
        drive.m_isWriteProtected = table->isWriteProtected(volume.rootPath);
        m_drives.push_back(std::move(drive));
    }
}

int CDrivesEnumeration::getCount() const
{
    return int(m_drives.size());
}

CDriveInfo& CDrivesEnumeration::getDrive(unsigned index)
{
    return m_drives[index];
}

const CDriveInfo& CDrivesEnumeration::getDrive(unsigned index) const
{
    return m_drives[index];
}

std::uint64_t CDrivesEnumeration::getTotalSize() const
{
    return m_totalBytes;
}

std::uint64_t CDrivesEnumeration::getTotalFreeSpace() const
{
    return m_freeBytes;
}

bool CDrivesEnumeration::readDriveSpace(CDriveInfo& drive)
{
    const auto table = CVolumeTable::defaultTable();
    const std::optional<CDiskSpace> space = table->diskSpace(drive.m_letter.view());
    // Cleared before the query's answer is checked, so a record filled earlier does not keep old
    // numbers after a failure.
    drive.m_bytesPerSector = 0;
    drive.m_freeClusters = drive.m_totalClusters = 0;
    drive.m_totalBytes = drive.m_freeBytes = 0;
    if (!space)
        return false;
    drive.m_totalBytes = space->totalBytes;
    drive.m_freeBytes = space->freeBytes;
    drive.m_bytesPerSector = table->clusterSizeOfPath(drive.m_letter.view());
    // A cluster size of 0 would divide by zero, so the counts stay 0 while the byte sizes are
    // still filled. The division drops a partial cluster: 10000 bytes at 4096 per cluster give 2.
    if (drive.m_bytesPerSector > 0) {
        drive.m_totalClusters = space->totalBytes / drive.m_bytesPerSector;
        drive.m_freeClusters = space->freeBytes / drive.m_bytesPerSector;
    }
    return true;
}

// If two drives share a display name, the first in list order is returned.
std::optional<CString> CDrivesEnumeration::rootOfDisplayName(const CString& displayName) const
{
    for (const CDriveInfo& drive : m_drives)
        if (drive.m_displayName == displayName)
            return drive.m_letter;
    return std::nullopt;
}

void CEnumAllDrives::refresh()
{
    CSharedDrives& shared = sharedDrives();
    CSingleLock lock(&shared.m_mutex, true);
    shared.m_list.refresh(kDrivesNoFloppy);
}

void CEnumAllDrives::fillDrivesEnumerator(CDrivesEnumeration& out) const
{
    CSharedDrives& shared = sharedDrives();
    CSingleLock lock(&shared.m_mutex, true);
    // Only an empty list is refreshed here. Once filled, it is handed out unchanged until
    // CEnumAllDrives::refresh is called, so drives mounted since then do not appear.
    if (shared.m_list.getCount() == 0)
        shared.m_list.refresh(kDrivesNoFloppy);
    // The caller gets its own copy of list and totals, which it can read without the mutex.
    out.m_drives = shared.m_list.m_drives;
    out.m_totalBytes = shared.m_list.m_totalBytes;
    out.m_freeBytes = shared.m_list.m_freeBytes;
}

bool isFloppyDrive(const CString& root, int type)
{
    // Other types are answered without asking the volume table.
    if (type != int(DriveType::Removable))
        return false;
    return CVolumeTable::defaultTable()->driveType(root.view()) == DriveType::Floppy;
}

bool IsDriveWriteProtected(const CString& root)
{
    struct stat st {};
    // The path must exist, as a volume could otherwise be found for a missing path below its root.
    if (root.IsEmpty() || ::stat(root.GetString(), &st) != 0)
        return false;
    const auto table = CVolumeTable::defaultTable();
    if (!table->volumeOf(root.view()))
        return false;
    return table->isWriteProtected(root.view());
}
