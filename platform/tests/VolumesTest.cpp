// Tests of the volume table over fixture mount tables: which mounts are
// listed, drive types, display names, the volume of a path, cluster sizes,
// space and write protection.
#include <Volumes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the table's questions from maps instead of the system. Lookups are exact, so the table
// must ask statVfs for the mount point itself and blockDevice and volumeLabel for the source as
// the mount table writes it; anything else counts as unknown.
class CFakeVolumeSource : public IVolumeSource {
public:
    std::string m_mountInfo;
    // A mount point without an entry makes statVfs fail. The desktop fixture uses this for /data,
    // whose size and space are then unknown.
    std::map<std::string, CVfsStats> m_stats;             // by mount point
    std::map<std::string, CBlockDeviceInfo> m_devices;    // by mount source
    std::map<std::string, std::string> m_labels;          // by mount source
    mutable std::mutex m_statCallsMutex; // the table may ask from several threads
    // Counts the statVfs calls per path so that a test can prove a size was cached. It is mutable,
    // like its mutex, because the interface's methods are const.
    mutable std::map<std::string, int> m_statCalls;

    std::optional<std::string> mountInfoText() const override { return m_mountInfo; }
    std::optional<CVfsStats> statVfs(const std::string& path) const override
    {
        {
            // Only the counter needs the lock. The other maps are filled before any threads start
            // and are only read while they run, so the lookup below stays outside.
            std::lock_guard lock(m_statCallsMutex);
            ++m_statCalls[path];
        }
        const auto it = m_stats.find(path);
        if (it == m_stats.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<CBlockDeviceInfo> blockDevice(const std::string& source) const override
    {
        const auto it = m_devices.find(source);
        if (it == m_devices.end())
            return std::nullopt;
        return it->second;
    }
    // No label is an empty string here, not an empty optional as in the other two lookups.
    std::string volumeLabel(const std::string& source) const override
    {
        const auto it = m_labels.find(source);
        return it == m_labels.end() ? std::string() : it->second;
    }
};

// A desktop: btrfs root with a /home subvolume, pseudo file systems, tmpfs in
// several places, a snap, USB stick, optical disc, network mounts, binds,
// nested and over-mounted volumes, odd bytes in a mount point.
constexpr const char* kDesktopMountInfo =
    "1 0 0:31 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
    "3 1 0:5 / /proc rw,nosuid shared:5 - proc proc rw\n"
    "4 1 0:21 / /sys rw,nosuid shared:6 - sysfs sysfs rw\n"
    "5 4 0:26 / /sys/fs/cgroup rw shared:7 - cgroup2 cgroup2 rw\n"
    "6 1 0:6 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8000k\n"
    "7 6 0:24 / /dev/pts rw shared:3 - devpts devpts rw\n"
    // a bind of a folder of /home, listed before /home itself
    "19 1 0:31 /@home/user/projects /srv/projects rw shared:2 - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "2 1 0:31 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "8 1 259:1 / /boot/efi rw shared:9 - vfat /dev/nvme0n1p1 rw\n"
    "9 1 0:40 / /tmp rw shared:10 - tmpfs tmpfs rw\n"
    "10 1 0:41 / /run rw shared:11 - tmpfs tmpfs rw\n"
    "11 10 0:42 / /run/user/1000 rw shared:12 - tmpfs tmpfs rw\n"
    "12 1 7:0 / /snap/core/123 ro shared:13 - squashfs /dev/loop0 ro\n"
    "33 1 0:70 / /snap/lxd/1 ro shared:30 - fuse.snapfuse snapfuse ro\n"
    "13 1 0:45 / /media/ram rw shared:14 - tmpfs tmpfs rw\n"
    "14 1 8:17 / /media/user/My\\040Stick rw shared:15 - vfat /dev/sdb1 rw\n"
    "15 1 11:0 / /media/user/CDROM ro shared:16 - iso9660 /dev/sr0 ro\n"
    "16 1 0:50 / /mnt/nas rw shared:17 - nfs4 nas:/export rw\n"
    "17 1 0:51 / /mnt/share rw shared:18 - cifs //server/share rw\n"
    "18 2 0:52 / /home/user/remote rw shared:19 - fuse.sshfs user@host: rw\n"
    "20 1 8:1 / /data rw shared:20 - ext4 /dev/sda1 rw\n"
    "21 20 8:1 /sub /data/bind rw shared:20 - ext4 /dev/sda1 rw\n"
    "22 1 8:1 / /mnt/data2 rw shared:20 - ext4 /dev/sda1 rw\n"
    "24 20 8:33 / /data/nested rw shared:21 - ext4 /dev/sdc1 rw\n"
    "25 1 2:0 / /media/floppy rw shared:22 - vfat /dev/fd0 rw\n"
    "26 1 0:55 / /media/win rw shared:23 - fuseblk /dev/sdd1 rw\n"
    "27 1 0:56 / /tank rw shared:24 - zfs tank rw\n"
    "28 1 0:57 / /mnt/iso ro shared:25 - udf /dev/loop1 ro\n"
    "29 1 7:2 / /mnt/img rw shared:26 - ext4 /dev/loop2 rw\n"
    "30 1 8:65 / /mnt/over rw shared:27 - ext4 /dev/sde1 rw\n"
    "31 1 0:61 / /mnt/over rw shared:28 - tmpfs tmpfs rw\n"
    "32 1 8:81 / /mnt/odd\\134name\\011x rw shared:29 - ext4 /dev/sdf1 rw\n"
    "this line is not a mount\n";

// Every call builds a new source, so a test may change its copy, as the cluster size test does,
// without touching the others.
std::shared_ptr<CFakeVolumeSource> s_desktopSource()
{
    auto source = std::make_shared<CFakeVolumeSource>();
    source->m_mountInfo = kDesktopMountInfo;
    // The values are the partition's kernel name, its whole disk, the removable flag and whether
    // it is on USB. The loop devices have no entry, so blockDevice knows nothing of them.
    source->m_devices["/dev/nvme0n1p2"] = {"nvme0n1p2", "nvme0n1", false, false};
    source->m_devices["/dev/nvme0n1p1"] = {"nvme0n1p1", "nvme0n1", false, false};
    // Not flagged removable although it is on USB: the table has to call it Removable because of
    // the USB connection alone. /dev/sdc1 is the reverse case, with only the flag set.
    source->m_devices["/dev/sdb1"] = {"sdb1", "sdb", false, true};   // USB disk
    source->m_devices["/dev/sr0"] = {"sr0", "sr0", true, false};
    source->m_devices["/dev/sda1"] = {"sda1", "sda", false, false};
    source->m_devices["/dev/sdc1"] = {"sdc1", "sdc", true, false};   // card reader
    source->m_devices["/dev/fd0"] = {"fd0", "fd0", true, false};
    source->m_devices["/dev/sdd1"] = {"sdd1", "sdd", true, true};
    source->m_devices["/dev/sde1"] = {"sde1", "sde", false, false};
    source->m_devices["/dev/sdf1"] = {"sdf1", "sdf", false, false};
    source->m_labels["/dev/sdb1"] = "My Stick";
    // Brackets inside the label make the display name "Disc (1) (/media/user/CDROM)", which cannot
    // be split reliably at a bracket.
    source->m_labels["/dev/sr0"] = "Disc (1)";
    source->m_labels["/dev/sda1"] = "Data";
    // Total blocks, available blocks, block size in bytes and the read-only flag. Each size used
    // by the cluster tests differs from its neighbours', so an answer taken from the wrong volume
    // shows.
    source->m_stats["/"] = {3'000'000'000ULL, 1'000'000'000ULL, 4096, false};
    source->m_stats["/home"] = {100, 50, 16384, false};
    source->m_stats["/home/user/remote"] = {100, 50, 4096, false};
    source->m_stats["/mnt/nas"] = {100, 50, 65536, false};
    source->m_stats["/media/user/CDROM"] = {300'000, 0, 2048, true};
    source->m_stats["/tmp"] = {1000, 900, 4096, false};
    return source;
}

std::vector<std::string> s_mountPoints(const std::vector<CVolumeInfo>& volumes)
{
    std::vector<std::string> points;
    for (const auto& volume : volumes)
        points.push_back(volume.mountPoint);
    return points;
}

TEST(VolumesParse, DecodesEscapesAndFields)
{
    const auto entries = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b\\011c\\012d\\134e rw,noatime master:1 shared:4 - ext3 /dev/root rw,errors=continue\n"
        "37 35 98:1 / /x\\9y rw - tmpfs my\\040src rw\n"
        "bad\n"
        "38 35 a:b / /z rw - ext4 /dev/sda1 rw\n"
        "39 35 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "40 35 8:1 / /no/dash rw ext4 /dev/sda1 rw\n"
        "41 35 8:2 / /trailing\\040 rw - ext4 /dev/sda2 rw");
    // Fatal on a mismatch, because the checks below index into the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mountId, 36);
    EXPECT_EQ(entries[0].parentId, 35);
    EXPECT_EQ(entries[0].devMajor, 98u);
    EXPECT_EQ(entries[0].devMinor, 0u);
    EXPECT_EQ(entries[0].mountRoot, "/mnt1");
    // Each escape is decoded once: \134 becomes a backslash, and the "e" after it stays a plain
    // letter.
    EXPECT_EQ(entries[0].mountPoint, "/mnt/a b\tc\nd\\e");
    EXPECT_EQ(entries[0].mountOptions, "rw,noatime");
    EXPECT_EQ(entries[0].fsType, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[0].superOptions, "rw,errors=continue");
    // "\9y" is no octal escape and stays as written
    EXPECT_EQ(entries[1].mountPoint, "/x\\9y");
    EXPECT_EQ(entries[1].source, "my src");
    // The decoded space belongs to the name and must not be trimmed.
    EXPECT_EQ(entries[2].mountPoint, "/trailing ");
}

// What is left out matters as much as what is listed: pseudo file systems, tmpfs on /tmp and /run,
// snaps, loop images, and second views of a volume already listed, such as /data/bind and
// /mnt/data2 for /data.
TEST(Volumes, ListsTheExpectedMounts)
{
    CVolumeTable table(s_desktopSource());
    // In byte order of the mount points, not in mount table order. /home is listed although it
    // shares device 0:31 with "/": its root /@home begins with the bytes of /@ but is not a folder
    // inside it. /srv/projects shows /@home/user/projects, which does lie inside /@home, so it is
    // a duplicate.
    const std::vector<std::string> expected = {
        "/", "/boot/efi", "/data", "/data/nested", "/home", "/home/user/remote",
        "/media/floppy", "/media/ram", "/media/user/CDROM", "/media/user/My Stick",
        "/media/win", "/mnt/nas", "/mnt/odd\\name\tx", "/mnt/over", "/mnt/share", "/tank",
    };
    EXPECT_EQ(s_mountPoints(table.listVolumes()), expected);
    for (const auto& volume : table.listVolumes()) {
        EXPECT_TRUE(volume.isListed);
        // A root path ends in exactly one slash, so "/" must not become "//".
        EXPECT_EQ(volume.rootPath, volume.mountPoint == "/" ? "/" : volume.mountPoint + "/");
    }
}

// The type is asked for twice, once from the listed volume and once through a path below it, and
// both answers must agree.
TEST(Volumes, DriveTypesOfListedVolumes)
{
    CVolumeTable table(s_desktopSource());
    const std::map<std::string, DriveType> expected = {
        {"/", DriveType::Fixed},
        {"/boot/efi", DriveType::Fixed},
        {"/data", DriveType::Fixed},
        {"/data/nested", DriveType::Removable},       // removable flag
        {"/home", DriveType::Fixed},
        {"/home/user/remote", DriveType::Remote},
        {"/media/floppy", DriveType::Floppy},
        {"/media/ram", DriveType::RamDisk},
        {"/media/user/CDROM", DriveType::CdRom},
        {"/media/user/My Stick", DriveType::Removable},  // on USB
        {"/media/win", DriveType::Removable},          // fuseblk on a USB disk
        {"/mnt/nas", DriveType::Remote},
        {"/mnt/odd\\name\tx", DriveType::Fixed},
        {"/mnt/over", DriveType::RamDisk},             // the tmpfs on top
        {"/mnt/share", DriveType::Remote},
        {"/tank", DriveType::Fixed},                   // zfs: no block device
    };
    for (const auto& volume : table.listVolumes()) {
        SCOPED_TRACE(volume.mountPoint);
        // Stops before at(), which would throw on a mount point the map does not have.
        ASSERT_TRUE(expected.count(volume.mountPoint));
        EXPECT_EQ(volume.driveType, expected.at(volume.mountPoint));
        EXPECT_EQ(table.driveType(volume.rootPath + "some/file"), expected.at(volume.mountPoint));
    }
    // A volume that is not listed still has a type. Paths that are not absolute belong to no
    // volume and give NoRootDir.
    EXPECT_EQ(table.driveType("/tmp/x"), DriveType::RamDisk);
    EXPECT_EQ(table.driveType("relative/x"), DriveType::NoRootDir);
    EXPECT_EQ(table.driveType(""), DriveType::NoRootDir);
}

// Paths are compared folder by folder and after cleaning up "." and ".." and doubled slashes:
// "/data/nested/../x" becomes /data/x and belongs to /data, although its text starts with the
// nested mount. Mounts that are not listed take part as well, or files in /tmp would be credited
// to "/".
TEST(Volumes, VolumeOfPathIsLongestPrefixOverAllMounts)
{
    CVolumeTable table(s_desktopSource());
    struct Case { const char* path; const char* mountPoint; bool isListed; };
    const Case cases[] = {
        {"/", "/", true},
        {"/etc/passwd", "/", true},
        {"/homework/x", "/", true},              // a byte prefix is no folder prefix
        {"/Home/x", "/", true},                  // byte-exact
        {"/home", "/home", true},
        {"/home/", "/home", true},
        {"/home/user/doc.txt", "/home", true},
        {"/home/user/remote/f", "/home/user/remote", true},
        {"/tmp/x", "/tmp", false},               // tmpfs /tmp is its own volume
        {"/run/user/1000/bus", "/run/user/1000", false},
        {"/srv/projects/a", "/srv/projects", false},  // bind duplicate: found, not listed
        {"/data/nested/x", "/data/nested", true},
        {"/data/nestedx", "/data", true},
        {"/data/nested/../x", "/data", true},
        {"/data//nested/./x", "/data/nested", true},
        {"/snap/core/123/bin", "/snap/core/123", false},
        {"/mnt/over/f", "/mnt/over", true},
        {"/mnt/odd\\name\tx/f", "/mnt/odd\\name\tx", true},
        {"/media/user/My Stick/photo.jpg", "/media/user/My Stick", true},
        {"/proc/self/status", "/proc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto volume = table.volumeOf(c.path);
        // Fatal, because the optional is dereferenced next.
        ASSERT_TRUE(volume.has_value());
        EXPECT_EQ(volume->mountPoint, c.mountPoint);
        EXPECT_EQ(volume->isListed, c.isListed);
        EXPECT_EQ(table.rootPathOf(c.path), volume->rootPath);
    }
    // Relative paths are not resolved against the current folder: "home/x" has no volume and an
    // empty root path.
    for (const char* path : {"", "relative/path", "home/x"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(table.volumeOf(path).has_value());
        EXPECT_EQ(table.rootPathOf(path), "");
    }
}

TEST(Volumes, PseudoFileSystemsAreRefused)
{
    CVolumeTable table(s_desktopSource());
    for (const char* path : {"/proc", "/proc/1/maps", "/sys/block", "/sys/fs/cgroup/x", "/dev/pts/0"})
        EXPECT_TRUE(table.isPseudoFileSystem(path)) << path;
    // "/devices" only shares its first bytes with /dev and lies on "/". /tmp and the snap are not
    // listed, yet they hold real files, so being unlisted does not make a volume pseudo.
    for (const char* path : {"/", "/home/user", "/tmp/x", "/snap/core/123", "/devices", "relative"})
        EXPECT_FALSE(table.isPseudoFileSystem(path)) << path;
    // devtmpfs: /dev itself is pseudo, not only the nested devpts
    EXPECT_TRUE(table.isPseudoFileSystem("/dev/null"));
}

// A labelled volume is shown as "label (mount point)", one without a label by its mount point
// alone. rootOfDisplayName accepts just these full names and returns the root path with its
// closing slash.
TEST(Volumes, DisplayNamesMapBackToRoots)
{
    CVolumeTable table(s_desktopSource());
    // Asking this map for a mount point that was not listed gives an empty string, so a lost
    // volume fails its comparison instead of crashing.
    std::map<std::string, std::string> names;
    for (const auto& volume : table.listVolumes())
        names[volume.mountPoint] = volume.displayName;
    EXPECT_EQ(names["/"], "/");
    EXPECT_EQ(names["/home"], "/home");
    EXPECT_EQ(names["/data"], "Data (/data)");
    EXPECT_EQ(names["/media/user/My Stick"], "My Stick (/media/user/My Stick)");
    EXPECT_EQ(names["/media/user/CDROM"], "Disc (1) (/media/user/CDROM)");

    EXPECT_EQ(table.rootOfDisplayName("Disc (1) (/media/user/CDROM)"), std::optional<std::string>("/media/user/CDROM/"));
    EXPECT_EQ(table.rootOfDisplayName("My Stick (/media/user/My Stick)"), std::optional<std::string>("/media/user/My Stick/"));
    EXPECT_EQ(table.rootOfDisplayName("/home"), std::optional<std::string>("/home/"));
    EXPECT_EQ(table.rootOfDisplayName("/"), std::optional<std::string>("/"));
    // names are looked up, never parsed
    EXPECT_FALSE(table.rootOfDisplayName("Data").has_value());
    // /data has a label, so its display name is "Data (/data)", and the bare mount point matches
    // nothing.
    EXPECT_FALSE(table.rootOfDisplayName("/data").has_value());
    EXPECT_FALSE(table.rootOfDisplayName("/tmp").has_value());   // not listed
}

// The size is fetched once per volume, not once per path, and kept until refresh(). Zero is the
// answer for network volumes, for a failing statVfs and for paths without a volume.
TEST(Volumes, ClusterSizeIsCachedPerVolumeAndZeroOnNetwork)
{
    auto source = s_desktopSource();
    CVolumeTable table(source);
    EXPECT_EQ(table.clusterSizeOfPath("/home/user/a"), 16384u);
    EXPECT_EQ(table.clusterSizeOfPath("/home/user/b"), 16384u);
    EXPECT_EQ(table.clusterSizeOfPath("/home"), 16384u);
    // Three paths on the volume, one call. The call is counted under "/home", so the table asked
    // for the mount point and not for the file.
    EXPECT_EQ(source->m_statCalls["/home"], 1);
    EXPECT_EQ(table.clusterSizeOfPath("/etc/x"), 4096u);
    EXPECT_EQ(table.clusterSizeOfPath("/media/user/CDROM/x"), 2048u);
    // The fixture does hold a block size for this mount, 4096, so the zero comes from the volume
    // being remote and not from a failed lookup. The same goes for /mnt/nas with 65536.
    EXPECT_EQ(table.clusterSizeOfPath("/home/user/remote/x"), 0u);  // sshfs
    EXPECT_EQ(table.clusterSizeOfPath("/mnt/nas/x"), 0u);           // nfs4
    EXPECT_EQ(table.clusterSizeOfPath("/data/x"), 0u);              // statvfs fails
    EXPECT_EQ(table.clusterSizeOfPath("relative"), 0u);

    // a new mount table forgets the cache
    source->m_stats["/home"].fragmentSize = 8192;
    // The source already says 8192, but the kept value is still served until the refresh.
    EXPECT_EQ(table.clusterSizeOfPath("/home/x"), 16384u);
    table.refresh();
    EXPECT_EQ(table.clusterSizeOfPath("/home/x"), 8192u);
}

// Bytes are blocks times block size. For "/" that is 3,000,000,000 * 4096 = 12,288,000,000,000,
// far beyond 32 bits, so the product has to be formed in 64 bits.
TEST(Volumes, SpaceIs64BitAndFreeIsAvailable)
{
    CVolumeTable table(s_desktopSource());
    const auto root = table.diskSpace("/usr/bin");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->totalBytes, 3'000'000'000ULL * 4096ULL);
    EXPECT_EQ(root->freeBytes, 1'000'000'000ULL * 4096ULL);
    const auto home = table.diskSpace("/home/u");
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(home->totalBytes, 100u * 16384u);
    EXPECT_EQ(home->freeBytes, 50u * 16384u);
    // Unknown space is an empty optional, which callers can tell from a full disk with zero bytes
    // free.
    EXPECT_FALSE(table.diskSpace("/data/x").has_value());
    EXPECT_FALSE(table.diskSpace("nowhere").has_value());
}

// The disc is read-only both in its mount options and in its statVfs answer.
TEST(Volumes, WriteProtectionFollowsReadOnlyFlag)
{
    CVolumeTable table(s_desktopSource());
    EXPECT_TRUE(table.isWriteProtected("/media/user/CDROM/track"));
    EXPECT_FALSE(table.isWriteProtected("/home/u"));
    EXPECT_FALSE(table.isWriteProtected("/data/x"));   // unknown: not protected
    EXPECT_FALSE(table.isWriteProtected(""));
}

// Mount tables as in a container, where "/" has a file system type that can keep other mounts off
// the list: tmpfs on /tmp and the squashfs snap are not listed on the desktop. The root has to be
// kept whatever its type.
TEST(Volumes, RootIsAlwaysListed)
{
    for (const char* fsType : {"overlay", "tmpfs", "squashfs"}) {
        SCOPED_TRACE(fsType);
        auto source = std::make_shared<CFakeVolumeSource>();
        // The root's parent, mount 90, has no line in this table, so a root cannot be recognised
        // by finding its parent. The last line shows /usr of the same device 0:60, a folder of
        // what "/" already shows.
        source->m_mountInfo = std::string("100 90 0:60 / / rw,relatime - ") + fsType + " " + fsType
                              + " rw,lowerdir=/l,upperdir=/u\n"
                                "101 100 0:61 / /proc rw - proc proc rw\n"
                                "102 100 0:62 / /dev/shm rw - tmpfs shm rw\n"
                                "103 100 8:1 /var/lib/c/abc/hostname /etc/hostname rw - ext4 /dev/sda1 rw\n"
                                "104 100 0:60 /usr /usr rw - " + fsType + " " + fsType + " rw\n";
        CVolumeTable table(source);
        const auto volumes = table.listVolumes();
        ASSERT_FALSE(volumes.empty());
        EXPECT_EQ(volumes.front().mountPoint, "/");
        // the bind of a folder of "/" is a duplicate whatever "/" is
        for (const auto& volume : volumes)
            EXPECT_NE(volume.mountPoint, "/usr");
        // A tmpfs below the root stays off the list even when the root is a tmpfs too, but the
        // volume of a path inside it is still found.
        for (const auto& volume : volumes)
            EXPECT_NE(volume.mountPoint, "/dev/shm");
        EXPECT_EQ(table.volumeOf("/dev/shm/x")->mountPoint, "/dev/shm");
    }
}

// Three mounts show the whole of device 8:1, and /first wins with 6 characters against 10 for
// /mnt/third and 16 for /mnt/second/copy. It stands between them in the table, so neither the
// first nor the last line decides. /zz is shorter still but shows only the folder /x, so it counts
// as a bind of the volume.
TEST(Volumes, EqualRootsKeepTheShorterMountPoint)
{
    auto source = std::make_shared<CFakeVolumeSource>();
    source->m_mountInfo =
        "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "2 1 8:1 / /mnt/second/copy rw - ext4 /dev/sda1 rw\n"
        "3 1 8:1 / /first rw - ext4 /dev/sda1 rw\n"
        "4 1 8:1 /x /zz rw - ext4 /dev/sda1 rw\n"
        "5 1 8:1 / /mnt/third rw - ext4 /dev/sda1 rw\n";
    CVolumeTable table(source);
    EXPECT_EQ(s_mountPoints(table.listVolumes()), (std::vector<std::string>{"/", "/first"}));
}

// An unreadable mount table gives a table without volumes. Each query then falls back to its
// "nothing" answer, even for "/".
TEST(Volumes, MissingMountTableListsNothing)
{
    // The override is private here, which does not hinder the table: it calls through the
    // interface, where access is decided by the base class.
    class CEmptySource : public CFakeVolumeSource {
        std::optional<std::string> mountInfoText() const override { return std::nullopt; }
    };
    CVolumeTable table(std::make_shared<CEmptySource>());
    EXPECT_TRUE(table.listVolumes().empty());
    EXPECT_FALSE(table.volumeOf("/").has_value());
    EXPECT_EQ(table.clusterSizeOfPath("/x"), 0u);
}

TEST(Volumes, DefaultTableCanBeReplaced)
{
    auto fake = std::make_shared<CVolumeTable>(s_desktopSource());
    // The default table is shared by the whole process, so the previous one is kept and put back;
    // tests running later would otherwise see the fixture's mounts.
    auto previous = CVolumeTable::setDefaultTable(fake);
    EXPECT_EQ(CVolumeTable::defaultTable(), fake);
    EXPECT_EQ(CVolumeTable::defaultTable()->rootPathOf("/media/ram/x"), "/media/ram/");
    CVolumeTable::setDefaultTable(previous);
    EXPECT_NE(CVolumeTable::defaultTable(), fake);
}

// The running system: whatever it mounts, "/" is listed and /proc is pseudo.
TEST(VolumesSystem, RealMountTable)
{
    // No mount apart from "/" and /proc can be assumed on an unknown machine, so the checks below
    // are bounds and not exact values.
    CVolumeTable table(makeSystemVolumeSource());
    const auto volumes = table.listVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mountPoint, "/");
    EXPECT_TRUE(table.isPseudoFileSystem("/proc/self/status"));
    EXPECT_FALSE(table.isPseudoFileSystem("/"));
    const auto space = table.diskSpace("/");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_GT(table.clusterSizeOfPath("/"), 0u);
}

} // namespace

namespace {

// The system source over a made-up proc/, sys/ and dev/ tree: partitions, a
// device-mapper volume, USB and card-reader disks, an optical drive, labels.
class VolumesSystemTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "usb" in the fixture's own folder name must not make every disk a USB disk
        std::string pattern = (std::filesystem::temp_directory_path() / "usbroot-XXXXXX").string();
        // mkdtemp writes the final name into the buffer, which is why pattern is not const. m_root
        // is set only after it succeeds; TearDown also runs after a failed SetUp and then finds
        // m_root still empty.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // The sources for "/" and /data are links and not kernel names, so the table gets their
        // disks right only when the links are followed.
        s_write("proc/self/mountinfo",
                "1 0 254:0 / / rw - ext4 /dev/mapper/vg-root rw\n"
                "2 1 8:17 / /media/u/My\\040Stick rw - vfat /dev/sdb1 rw\n"
                "3 1 8:33 / /media/u/card rw - exfat /dev/sdc1 rw\n"
                "4 1 11:0 / /media/u/disc ro - udf /dev/sr0 ro\n"
                "5 1 8:1 / /data rw - ext4 /dev/disk/by-uuid/1234 rw\n"
                "6 1 0:5 / /proc rw - proc proc rw\n");
        s_disk("devices/virtual/block/dm-0", "dm-0", "0");
        // The folder "usb1" in the device path is the only sign that this disk is on USB; its
        // removable flag is 0. sdc has the flag but no USB folder.
        s_disk("devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb", "sdb", "0");
        s_disk("devices/pci0000:00/0000:00:17.0/ata3/host2/block/sdc", "sdc", "1");
        s_disk("devices/pci0000:00/0000:00:17.0/ata1/host0/block/sr0", "sr0", "1");
        s_disk("devices/pci0000:00/0000:00:17.0/ata2/host1/block/sda", "sda", "0");
        s_partition("devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb", "sdb1");
        s_partition("devices/pci0000:00/0000:00:17.0/ata3/host2/block/sdc", "sdc1");
        s_partition("devices/pci0000:00/0000:00:17.0/ata2/host1/block/sda", "sda1");
        // Empty ordinary files are enough as device nodes, since they only have to exist for the
        // links to end at them.
        for (const char* node : {"dm-0", "sdb1", "sdc1", "sr0", "sda1"})
            s_write(std::string("dev/") + node, "");
        // Link targets are relative to the link's own folder: from dev/mapper, "../dm-0" is
        // dev/dm-0. An absolute target would leave the fixture for the real /dev.
        s_link("../dm-0", "dev/mapper/vg-root");
        s_link("../../sda1", "dev/disk/by-uuid/1234");
        // Label links write special characters as \x and two hex digits, unlike the octal escapes
        // of the mount table. The next label needs this: "data/disk" contains a slash, which a
        // file name cannot hold.
        s_link("../../sdb1", "dev/disk/by-label/My\\x20Stick");
        s_link("../../sda1", "dev/disk/by-label/data\\x2fdisk");
        // A label whose device is gone. The dangling link must not keep the others from being
        // found.
        s_link("../../sdx9", "dev/disk/by-label/gone");
    }
    // Removes the links themselves and does not follow them.
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // Creates the folders on the way, so the tree can be built in any order. Empty text still
    // creates the file.
    void s_write(const std::string& relative, const std::string& text)
    {
        const auto path = std::filesystem::path(m_root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The target comes first and is stored as given, without a check that it exists.
    void s_link(const std::string& target, const std::string& relative)
    {
        const auto path = std::filesystem::path(m_root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }
    // Puts the disk's folder under sys/devices and links to it from both class/block and block.
    // The latter lies one level higher, hence one "../" less.
    void s_disk(const std::string& devicePath, const std::string& name, const char* removable)
    {
        s_write("sys/" + devicePath + "/removable", std::string(removable) + "\n");
        s_link("../../" + devicePath, "sys/class/block/" + name);
        s_link("../" + devicePath, "sys/block/" + name);
    }
    // A partition is a folder inside its disk's folder, marked by a file named partition, and has
    // a link in class/block only. It gets no removable file, so that flag has to be read from the
    // disk above it.
    void s_partition(const std::string& diskPath, const std::string& name)
    {
        s_write("sys/" + diskPath + "/" + name + "/partition", "1\n");
        s_link("../../" + diskPath + "/" + name, "sys/class/block/" + name);
    }

    std::string m_root;
};

TEST_F(VolumesSystemTree, BlockDevicesAndLabels)
{
    const auto source = makeSystemVolumeSource(m_root);
    // kernel is the name left once the links are followed, disk the whole disk holding it. For
    // /dev/disk/by-uuid/1234 these are sda1 and sda; for dm-0 and sr0, which are no partitions,
    // both are the same.
    struct Case { const char* source; const char* kernel; const char* disk; bool removable, usb; const char* label; };
    const Case cases[] = {
        {"/dev/mapper/vg-root", "dm-0", "dm-0", false, false, ""},
        {"/dev/sdb1", "sdb1", "sdb", false, true, "My Stick"},
        {"/dev/sdc1", "sdc1", "sdc", true, false, ""},
        {"/dev/sr0", "sr0", "sr0", true, false, ""},
        {"/dev/disk/by-uuid/1234", "sda1", "sda", false, false, "data/disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto device = source->blockDevice(c.source);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->kernelName, c.kernel);
        EXPECT_EQ(device->diskName, c.disk);
        EXPECT_EQ(device->isRemovable, c.removable);
        EXPECT_EQ(device->isUsb, c.usb);
        EXPECT_EQ(source->volumeLabel(c.source), c.label);
    }
    // A name that is no path, a network source, a node that does not exist and an empty source:
    // none is an error, they just have no device and no label.
    for (const char* none : {"proc", "nas:/export", "/dev/sdz1", ""}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(source->blockDevice(none).has_value());
        EXPECT_EQ(source->volumeLabel(none), "");
    }
}

// The same tree seen through the table, which joins the mount lines with the device facts and
// labels.
TEST_F(VolumesSystemTree, TableOverTheTree)
{
    CVolumeTable table(makeSystemVolumeSource(m_root));
    std::map<std::string, std::pair<DriveType, std::string>> seen;
    for (const auto& volume : table.listVolumes())
        seen[volume.mountPoint] = {volume.driveType, volume.displayName};
    // Whole maps are compared, so a surplus volume such as /proc fails as well. The disc has the
    // removable flag too, but being optical comes first: it is CdRom, not Removable.
    const std::map<std::string, std::pair<DriveType, std::string>> expected = {
        {"/", {DriveType::Fixed, "/"}},
        {"/data", {DriveType::Fixed, "data/disk (/data)"}},
        {"/media/u/My Stick", {DriveType::Removable, "My Stick (/media/u/My Stick)"}},
        {"/media/u/card", {DriveType::Removable, "/media/u/card"}},
        {"/media/u/disc", {DriveType::CdRom, "/media/u/disc"}},
    };
    EXPECT_EQ(seen, expected);
    // statvfs goes to the fixture folder, which exists
    EXPECT_GT(table.clusterSizeOfPath("/x"), 0u);
}

} // namespace

namespace {

// Scans ask from their workers while the device watcher refreshes the table.
TEST(VolumesThreads, QueriesDuringRefresh)
{
    auto source = s_desktopSource();
    CVolumeTable table(source);
    // Set by the readers and checked once at the end, so that no assertion has to run inside a
    // thread.
    std::atomic<bool> isWrong = false;
    {
        // The jthreads join when this scope ends, so the result is read only after all readers
        // have finished.
        std::vector<std::jthread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&] {
                for (int n = 0; n < 300; ++n) {
                    // The mounts never change, so each answer must be complete at any moment: a
                    // reader seeing a half-built table would get an empty root path or fewer than
                    // the 16 listed volumes. Each refresh also drops the kept sizes, so the
                    // readers ask statVfs again, possibly at the same time.
                    if (table.rootPathOf("/home/user/x") != "/home/"
                        || table.clusterSizeOfPath("/media/user/CDROM/a") != 2048
                        || table.listVolumes().size() != 16)
                        isWrong = true;
                }
            });
        for (int n = 0; n < 50; ++n)
            table.refresh();
    }
    EXPECT_FALSE(isWrong);
}

} // namespace

namespace {

// The flags of the descriptor another thread of this process holds open on
// path with the given access mode, from /proc/self/fdinfo; -1 when none.
long s_flagsOfOpenDescriptor(const std::string& path, int accessMode)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // Descriptors of other threads may close between the listing and this call, so an error
        // skips the entry instead of throwing. The call on the left runs first and has set error
        // by the time it is tested.
        if (std::filesystem::read_symlink(entry.path(), error) != path || error)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string value;
        while (info >> key >> value) {
            if (key != "flags:")
                continue;
            // The value is octal text. For example, "02000001" has the access mode 1, which is
            // O_WRONLY, so a search for O_RDONLY passes over it. That matters here because both
            // ends of the FIFO are open in this process under the same path.
            const long flags = std::stol(value, nullptr, 8);
            if ((flags & O_ACCMODE) == accessMode)
                return flags;
        }
    }
    return -1;
}

// Every descriptor the system source opens is close-on-exec: a program started
// by another thread meanwhile must not inherit it. The mount table is a FIFO
// here, so the reader's descriptor can be looked at while it reads.
TEST(VolumesSystem, ReadsWithCloseOnExecDescriptors)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "voltree-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    std::filesystem::create_directories(root + "/proc/self");
    const std::string fifo = root + "/proc/self/mountinfo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Any negative value means "not found yet": -2 remains if the writer could not open its end,
    // -1 if the search found nothing. It needs no lock because the main thread reads it only after
    // join().
    long readerFlags = -2;
    std::thread writer([&] {
        // opening for writing waits until the reader has opened its end
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // the reader's descriptor is installed only after its open returns from
        // the FIFO rendezvous, so look for it until it shows up
        const std::string target = std::filesystem::canonical(fifo).string();
        // The reader cannot finish meanwhile: the FIFO is empty and this end is open, so its read
        // waits. The limit of 2000 tries, about two seconds of sleeping, keeps a failed search
        // from hanging the test.
        for (int attempt = 0; attempt < 2000 && readerFlags < 0; ++attempt) {
            readerFlags = s_flagsOfOpenDescriptor(target, O_RDONLY);
            if (readerFlags < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
        // Written only after the search, since the text followed by the close is what lets the
        // reader reach the end of the file and drop its descriptor.
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
    });
    // Runs on the main thread. Its open releases the writer's, and it returns once the writer has
    // closed its end.
    const auto text = makeSystemVolumeSource(root)->mountInfoText();
    // should the source not have read the FIFO at all, this lets the writer go on
    const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Join and clean-up come before the fatal checks below: those leave the test at once, and
    // destroying a thread that is still joinable ends the whole program.
    writer.join();
    if (unblock >= 0)
        ::close(unblock);
    std::filesystem::remove_all(root);

    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    ASSERT_GE(readerFlags, 0) << "the reader's descriptor was not found";
    // The kernel shows close-on-exec among the flags in fdinfo, so one look at that file is
    // enough, with no call on the reader's descriptor.
    EXPECT_NE(readerFlags & O_CLOEXEC, 0) << "flags 0" << std::oct << readerFlags;
}

} // namespace
