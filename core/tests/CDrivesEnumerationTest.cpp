// Tests of the drive list over fixture mount tables: filter flags, floppy type,
// sums, space failures, write protection and the shared list's refresh rules.
#include "FakeVolumeSource.h"

#include <CDrivesEnumeration.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// The fixture source with block devices: sdb is a USB stick, fd0 a floppy.
class CDeviceVolumeSource : public CFakeVolumeSource {
public:
    std::optional<CBlockDeviceInfo> blockDevice(const std::string& source) const override
    {
        if (source.rfind("/dev/", 0) != 0)
            return std::nullopt;
        CBlockDeviceInfo info;
        info.kernelName = source.substr(5);
        info.diskName = info.kernelName.substr(0, 3);
        info.isUsb = info.diskName == "sdb";
        info.isRemovable = info.diskName == "fd0";
        return info;
    }
    std::string volumeLabel(const std::string& source) const override
    {
        return source == "/dev/sdb1" ? "STICK" : "";
    }
};

std::shared_ptr<CDeviceVolumeSource> makeDrives()
{
    auto source = std::make_shared<CDeviceVolumeSource>();
    source->m_mountInfo =
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
        "3 1 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
        "4 1 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "5 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "6 1 8:33 / /data ro - ext4 /dev/sdc1 ro\n"
        "7 1 0:5 / /proc rw - proc proc rw\n";
    source->m_stats["/"] = {1000, 400, 4096, false};
    source->m_stats["/media/usb"] = {100, 50, 32768, false};
    source->m_stats["/media/floppy"] = {2880, 2880, 512, false};
    source->m_stats["/mnt/nas"] = {10, 5, 1048576, false};
    // no entry for /media/cdrom: no disc, statvfs fails
    source->m_stats["/data"] = {200, 100, 4096, true};
    return source;
}

std::set<std::string> rootsOf(const CDrivesEnumeration& drives)
{
    std::set<std::string> roots;
    for (int i = 0; i < drives.getCount(); ++i)
        roots.insert(drives.getDrive(unsigned(i)).m_letter.str());
    return roots;
}

const CDriveInfo* find(const CDrivesEnumeration& drives, const char* root)
{
    for (int i = 0; i < drives.getCount(); ++i)
        if (drives.getDrive(unsigned(i)).m_letter == root)
            return &drives.getDrive(unsigned(i));
    return nullptr;
}

} // namespace

TEST(CDrivesEnumeration, FlagsFilterByType)
{
    CScopedVolumeTable scoped(makeDrives());
    struct Case {
        int flags;
        std::set<std::string> want;
    };
    const std::set<std::string> all = {"/", "/media/usb/", "/media/floppy/", "/mnt/nas/", "/media/cdrom/", "/data/"};
    const Case cases[] = {
        {0, all},
        {kDrivesFixedOnly, {"/", "/data/"}},
        {kDrivesNoFloppy, {"/", "/media/usb/", "/mnt/nas/", "/media/cdrom/", "/data/"}},
        {kDrivesNoRemote, {"/", "/media/usb/", "/media/floppy/", "/media/cdrom/", "/data/"}},
        // a floppy is a removable drive to the flags
        {kDrivesNoRemovable, {"/", "/mnt/nas/", "/media/cdrom/", "/data/"}},
        {kDrivesNoCdRom, {"/", "/media/usb/", "/media/floppy/", "/mnt/nas/", "/data/"}},
        {kDrivesNoRemote | kDrivesNoCdRom | kDrivesNoFloppy, {"/", "/media/usb/", "/data/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CDrivesEnumeration drives;
        drives.refresh(c.flags);
        EXPECT_EQ(rootsOf(drives), c.want);
    }
}

TEST(CDrivesEnumeration, RecordsTypesNamesAndSpace)
{
    CScopedVolumeTable scoped(makeDrives());
    CDrivesEnumeration drives;
    drives.refresh(0);

    const CDriveInfo* root = find(drives, "/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->m_type, 3);
    EXPECT_EQ(root->m_displayName, "/");
    EXPECT_EQ(root->m_bytesPerSector, 4096u);
    EXPECT_EQ(root->m_totalClusters, 1000u);
    EXPECT_EQ(root->m_freeClusters, 400u);
    EXPECT_EQ(root->m_totalBytes, 1000u * 4096);
    EXPECT_EQ(root->m_freeBytes, 400u * 4096);
    EXPECT_FALSE(root->m_isWriteProtected);

    const CDriveInfo* usb = find(drives, "/media/usb/");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->m_type, 2);
    EXPECT_EQ(usb->m_displayName, "STICK (/media/usb)");
    EXPECT_EQ(drives.rootOfDisplayName("STICK (/media/usb)"), CString("/media/usb/"));
    EXPECT_FALSE(drives.rootOfDisplayName("/media/usb").has_value());

    const CDriveInfo* floppy = find(drives, "/media/floppy/");
    ASSERT_TRUE(floppy);
    EXPECT_EQ(floppy->m_type, kDriveTypeFloppy);

    // a network volume has space but no cluster size
    const CDriveInfo* nas = find(drives, "/mnt/nas/");
    ASSERT_TRUE(nas);
    EXPECT_EQ(nas->m_type, 4);
    EXPECT_EQ(nas->m_totalBytes, 10u * 1048576);
    EXPECT_EQ(nas->m_bytesPerSector, 0u);

    // a CD-ROM drive without a disc keeps its record with zero sizes
    const CDriveInfo* cd = find(drives, "/media/cdrom/");
    ASSERT_TRUE(cd);
    EXPECT_EQ(cd->m_type, 5);
    EXPECT_EQ(cd->m_totalBytes, 0u);
    EXPECT_EQ(cd->m_freeBytes, 0u);
    EXPECT_EQ(cd->m_bytesPerSector, 0u);

    const CDriveInfo* data = find(drives, "/data/");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->m_isWriteProtected);

    // sums over the drives whose query succeeded: the CD-ROM adds nothing
    const std::uint64_t total = 1000ull * 4096 + 100ull * 32768 + 2880ull * 512 + 10ull * 1048576 + 200ull * 4096;
    const std::uint64_t free = 400ull * 4096 + 50ull * 32768 + 2880ull * 512 + 5ull * 1048576 + 100ull * 4096;
    EXPECT_EQ(drives.getTotalSize(), total);
    EXPECT_EQ(drives.getTotalFreeSpace(), free);

    // a second refresh rebuilds rather than appends
    drives.refresh(kDrivesFixedOnly);
    EXPECT_EQ(drives.getCount(), 2);
    EXPECT_EQ(drives.getTotalSize(), 1000ull * 4096 + 200ull * 4096);
}

TEST(CDrivesEnumeration, FloppyAndWriteProtectionTests)
{
    CScopedVolumeTable scoped(makeDrives());
    EXPECT_FALSE(isFloppyDrive("/media/floppy/", 3));
    EXPECT_TRUE(isFloppyDrive("/media/floppy/", 2));
    EXPECT_FALSE(isFloppyDrive("/media/usb/", 2));

    // "/" exists on this machine; the fixture says it is writable
    EXPECT_FALSE(IsDriveWriteProtected("/"));
    EXPECT_FALSE(IsDriveWriteProtected(""));
    EXPECT_FALSE(IsDriveWriteProtected("/no/such/drive-kvtest/"));
}

TEST(CEnumAllDrives, SharedListRefreshesOnlyWhenAsked)
{
    auto source = makeDrives();
    CScopedVolumeTable scoped(source);
    CEnumAllDrives all;
    all.refresh();
    CDrivesEnumeration copy;
    all.fillDrivesEnumerator(copy);
    // the shared list leaves out floppy drives only
    EXPECT_EQ(rootsOf(copy), (std::set<std::string>{"/", "/media/usb/", "/mnt/nas/", "/media/cdrom/", "/data/"}));
    const std::uint64_t total = copy.getTotalSize();
    EXPECT_GT(total, 0u);

    // a new volume appears in the table; the shared list keeps its contents
    // until it is refreshed
    source->m_mountInfo += "8 1 8:49 / /media/disk2 rw - ext4 /dev/sdd1 rw\n";
    source->m_stats["/media/disk2"] = {10, 10, 4096, false};
    CVolumeTable::defaultTable()->refresh();
    CDrivesEnumeration second;
    CEnumAllDrives().fillDrivesEnumerator(second);
    EXPECT_EQ(second.getCount(), 5);
    EXPECT_EQ(second.getTotalSize(), total);

    CEnumAllDrives().refresh();
    CDrivesEnumeration third;
    all.fillDrivesEnumerator(third);
    EXPECT_EQ(third.getCount(), 6);
    EXPECT_EQ(third.getTotalSize(), total + 10 * 4096);
}
