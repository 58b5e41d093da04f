// A fixture mount table for core tests that ask the volume table, installed as
// the process-wide table for the life of a CScopedVolumeTable.
#pragma once

#include <Volumes.h>

#include <map>
#include <memory>
#include <string>

class CFakeVolumeSource : public IVolumeSource {
public:
    std::string m_mountInfo;
    std::map<std::string, CVfsStats> m_stats; // by mount point

    std::optional<std::string> mountInfoText() const override { return m_mountInfo; }
    std::optional<CVfsStats> statVfs(const std::string& path) const override
    {
        const auto it = m_stats.find(path);
        if (it == m_stats.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<CBlockDeviceInfo> blockDevice(const std::string&) const override { return std::nullopt; }
    std::string volumeLabel(const std::string&) const override { return {}; }
};

class CScopedVolumeTable {
public:
    explicit CScopedVolumeTable(std::shared_ptr<CFakeVolumeSource> source)
        : m_previous(CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(std::move(source))))
    {
    }
    ~CScopedVolumeTable() { CVolumeTable::setDefaultTable(m_previous); }
    CScopedVolumeTable(const CScopedVolumeTable&) = delete;
    CScopedVolumeTable& operator=(const CScopedVolumeTable&) = delete;

private:
    std::shared_ptr<CVolumeTable> m_previous;
};

// "/" ext4 with 4096-byte clusters, a USB stick with 32 KiB clusters, a tmpfs
// /tmp, an NFS share and a volume whose statvfs fails.
inline std::shared_ptr<CFakeVolumeSource> makeFakeVolumes()
{
    auto source = std::make_shared<CFakeVolumeSource>();
    source->m_mountInfo =
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
        "3 1 0:40 / /tmp rw - tmpfs tmpfs rw\n"
        "4 1 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "5 1 8:33 / /mnt/broken rw - ext4 /dev/sdc1 rw\n";
    source->m_stats["/"] = {5'000'000'000ULL, 1'250'000'000ULL, 4096, false};
    source->m_stats["/media/usb"] = {1000, 250, 32768, false};
    source->m_stats["/tmp"] = {100, 100, 4096, false};
    source->m_stats["/mnt/nas"] = {1000, 10, 1048576, false};
    return source;
}
