// Volumes: the mounted volumes ("drives") of this system, read from
// /proc/self/mountinfo and statvfs through an injectable source, so tests run
// on fixture mount tables. Thread-safe: scans, the drive list and the size
// texts query one process-wide table from any thread.
//
// Rules (see also the choices marked "here" below):
// - Listed volumes: every mount except pseudo file systems, squashfs, loop
//   images (/dev/loopN) and tmpfs/ramfs outside /media, /mnt and /run/media;
//   "/" is always listed. A mount hidden by a later mount on the same mount
//   point is neither listed nor found. An entry is a bind duplicate, and left
//   out, when a listed entry has the same device and a mount root (mountinfo
//   field 4) at or above its own; of two with equal roots the one with the
//   shorter mount point stays ("/" first). btrfs subvolumes stay listed.
// - listVolumes() is sorted byte-wise by mount point, so "/" comes first.
// - A path's volume is the longest mount-point prefix over ALL mounts, listed
//   or not. Paths are taken lexically: absolute only, "//" and "." folded,
//   ".." taken back one component; symbolic links are not resolved.
// - Display name: "<label> (<mount point>)" with a /dev/disk/by-label label,
//   else the mount point. Names are never parsed back: use rootOfDisplayName().
// - Drive types: remote 4 (network file systems), CD-ROM 5 (iso9660/udf or sr*
//   devices), floppy 100 (fd* devices), RAM disk 6 (tmpfs/ramfs), removable 2
//   (/sys/block/<disk>/removable is 1 or the disk is on USB), fixed 3 for other
//   block devices and local file systems without one. Here a file system whose
//   source names a block device (fuseblk: "/dev/sdb1") takes that device's
//   type, so an NTFS stick read through FUSE is removable.
// - Cluster size: f_frsize, cached per volume, 0 on network file systems.
//   Space: total f_blocks*f_frsize, free f_bavail*f_frsize (64-bit).
//   Write protection: ST_RDONLY of the volume's mount point.
// - The mount table is a snapshot taken when the table is made and on
//   refresh(); the device change watcher calls refresh() when mounts change.
#pragma once

#include "KvExport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// GetDriveType values.
enum class DriveType : unsigned {
    Unknown = 0,
    NoRootDir = 1,   // no volume covers the path
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
    Floppy = 100,
};

// One line of mountinfo, escapes (\040, \011, \012, \134) decoded.
struct KV_EXPORT CMountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    std::string mountRoot;     // field 4: the folder of the file system mounted here
    std::string mountPoint;    // field 5, no trailing "/" except for "/" itself
    std::string mountOptions;  // field 6, e.g. "rw,relatime"
    std::string fsType;        // after " - ", e.g. "ext4", "fuse.sshfs"
    std::string source;        // e.g. "/dev/sda1", "server:/export"
    std::string superOptions;
};

// Parses mountinfo text; malformed lines are skipped.
KV_EXPORT std::vector<CMountEntry> parseMountInfo(std::string_view text);

// What statvfs tells about a mounted file system.
struct CVfsStats {
    std::uint64_t blockCount = 0;      // f_blocks
    std::uint64_t availBlockCount = 0; // f_bavail
    std::uint64_t fragmentSize = 0;    // f_frsize
    bool isReadOnly = false;           // ST_RDONLY in f_flag
};

// The block device behind a mount source, as /sys/class/block shows it.
struct CBlockDeviceInfo {
    std::string kernelName;   // "sda1", "sr0", "mmcblk0p1"
    std::string diskName;     // whole disk: "sda", "sr0", "mmcblk0"
    bool isRemovable = false; // /sys/block/<disk>/removable is 1
    bool isUsb = false;       // the disk's device path passes through a USB bus
};

// Where the volume table gets its facts. The default reads the running system;
// tests give fixture tables. Calls may come from several threads at once.
class KV_EXPORT IVolumeSource {
public:
    virtual ~IVolumeSource() = default;
    // The text of /proc/self/mountinfo; nullopt when it cannot be read.
    virtual std::optional<std::string> mountInfoText() const = 0;
    // statvfs of a path; nullopt when the call fails.
    virtual std::optional<CVfsStats> statVfs(const std::string& path) const = 0;
    // The block device a mount source names ("/dev/..."), nullopt for none.
    virtual std::optional<CBlockDeviceInfo> blockDevice(const std::string& source) const = 0;
    // The /dev/disk/by-label label of a mount source, decoded; empty for none.
    virtual std::string volumeLabel(const std::string& source) const = 0;
};

// The source over /proc/self/mountinfo, statvfs, /sys and /dev/disk/by-label.
// rootFolder is put in front of every one of those paths ("" in use; tests
// give a folder holding a made-up proc/, sys/ and dev/ tree).
KV_EXPORT std::shared_ptr<IVolumeSource> makeSystemVolumeSource(const std::string& rootFolder = {});

struct CVolumeInfo {
    std::string mountPoint;   // "/home"; "/" for the root
    std::string rootPath;     // mount point with trailing "/": "/home/", "/"
    std::string displayName;  // "Data (/media/usb)" or "/home"
    std::string label;        // file system label, may be empty
    std::string fsType;
    std::string source;
    std::string mountRoot;    // mountinfo field 4
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    int mountId = 0;
    DriveType driveType = DriveType::Unknown;
    bool isListed = false;    // shown in the drive list
    bool isPseudo = false;    // proc, sysfs, cgroup, ...: never scanned
    bool isNetwork = false;   // nfs, cifs, sshfs, ...
};

struct CDiskSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // available to this user
};

class KV_EXPORT CVolumeTable {
public:
    explicit CVolumeTable(std::shared_ptr<IVolumeSource> source);
    ~CVolumeTable();
    CVolumeTable(const CVolumeTable&) = delete;
    CVolumeTable& operator=(const CVolumeTable&) = delete;

    // Re-reads the mount table and forgets cached cluster sizes.
    void refresh();

    // The drive list: listed volumes sorted by mount point.
    std::vector<CVolumeInfo> listVolumes() const;
    // The root path of the listed volume with that display name.
    std::optional<std::string> rootOfDisplayName(std::string_view displayName) const;

    // The volume of a path (longest mount-point prefix over all mounts).
    std::optional<CVolumeInfo> volumeOf(std::string_view path) const;
    // Root path (mount point + "/") of the path's volume; empty when none.
    std::string rootPathOf(std::string_view path) const;
    // Bytes per cluster of the path's volume; 0 for none or network volumes.
    std::uint32_t clusterSizeOfPath(std::string_view path) const;
    // nullopt when no volume covers the path or statvfs fails.
    std::optional<CDiskSpace> diskSpace(std::string_view path) const;
    bool isWriteProtected(std::string_view path) const;
    DriveType driveType(std::string_view path) const;   // NoRootDir when none
    // True when the path lies on a pseudo file system: scans refuse it.
    bool isPseudoFileSystem(std::string_view path) const;

    // The process-wide table over the running system, made on first use.
    static std::shared_ptr<CVolumeTable> defaultTable();
    // Replaces the process-wide table (tests); returns the previous one.
    // nullptr goes back to the system table at the next defaultTable().
    static std::shared_ptr<CVolumeTable> setDefaultTable(std::shared_ptr<CVolumeTable> table);

private:
    class CImp;
    std::unique_ptr<CImp> m_imp;
};
