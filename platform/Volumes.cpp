// Volumes: mount table rules over an injectable source (see Volumes.h).
#include "Volumes.h"

#include "FileRead.h"
#include "PathRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// File systems that hold no user data: listing or scanning them is noise or
// worse (reading /proc or /sys files blocks or never ends).
constexpr std::array<std::string_view, 28> kPseudoFileSystems = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "debugfs", "tracefs",
    "securityfs", "mqueue", "autofs", "bpf", "pstore", "configfs", "fusectl", "hugetlbfs",
    "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs", "selinuxfs", "smackfs", "apparmorfs",
    "fuse.portal", "fuse.lxcfs", "nfsd", "usbfs", "xenfs",
};

// Types are compared whole and case-sensitively, so a FUSE file system needs its own "fuse."
// spelling here beside the plain one. A match makes the volume Remote and its cluster size 0.
constexpr std::array<std::string_view, 20> kNetworkFileSystems = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p", "afs", "ceph",
    "glusterfs", "fuse.glusterfs", "lustre", "davfs", "fuse.davfs2", "fuse.rclone",
    "fuse.s3fs", "ncpfs", "coda", "fuse.gvfsd-fuse",
};

bool s_isOneOf(std::string_view fsType, auto const& table)
{
    return std::find(table.begin(), table.end(), fsType) != table.end();
}

// A match keeps a mount out of the drive list unless it is "/". It stays in the table, so that
// paths below it can still be recognised as pseudo.
bool s_isPseudo(std::string_view fsType)
{
    return s_isOneOf(fsType, kPseudoFileSystems);
}

bool s_isNetwork(std::string_view fsType)
{
    return s_isOneOf(fsType, kNetworkFileSystems);
}

// squashfs images, also when mounted through FUSE (snaps in containers)
bool s_isSquashFs(std::string_view fsType)
{
    return fsType == "squashfs" || fsType == "fuse.squashfuse" || fsType == "fuse.snapfuse";
}

bool s_isRamFs(std::string_view fsType)
{
    return fsType == "tmpfs" || fsType == "ramfs";
}

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string s_unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The length test asks for the backslash and three more characters; a shorter tail such as
        // "\04" is copied as it stands.
        if (field[i] == '\\' && field.size() - i >= 4) {
            const auto oct = field.substr(i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // Each octal digit gives three bits: "\040" is 0, 4 << 3 and 0, which is 32, a
                // space; "\134" is 64 + 24 + 4 = 92, the backslash itself.
                out.push_back(char(((oct[0] - '0') << 6) | ((oct[1] - '0') << 3) | (oct[2] - '0')));
                // The loop's own ++i passes the backslash, so only the three digits are skipped
                // here. Decoded output is not looked at again: "\134040" becomes the four
                // characters "\040", not a space.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The whole text must be the number: "8x", an empty text and a value too large for T all fail. The
// value may already have been written when false is returned for "8x", so callers drop it on
// failure.
template <typename T>
bool s_parseNumber(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Runs of spaces give no empty fields. The fields are views into the line and last only as long as
// its text does.
std::vector<std::string_view> s_splitSpaces(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const auto next = line.find(' ', pos);
        const auto end = next == std::string_view::npos ? line.size() : next;
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// Turns one line into an entry, or nullopt when a needed part is missing. In "29 1 8:2 / /home rw
// shared:1 - ext4 /dev/sda2 rw" the first six fields are fixed, "-" is at index 7, and type and
// source follow it. The minimum of 9 is those six, the dash, the type and the source.
std::optional<CMountEntry> s_parseLine(std::string_view line)
{
    const auto fields = s_splitSpaces(line);
    // id parent maj:min root mountpoint options [optional...] - fstype source superoptions
    if (fields.size() < 9)
        return std::nullopt;
    // The number of optional fields varies, so the dash has to be searched for. Starting at index
    // 6 keeps a fixed field from being taken for it, and the size check above makes that start
    // valid.
    const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    // dash[1] and dash[2] are read below, so the dash and two more fields must be there.
    if (dash == fields.end() || fields.end() - dash < 3)
        return std::nullopt;
    CMountEntry entry;
    const auto colon = fields[2].find(':');
    // The order of the tests matters: the colon is known to exist before the text on either side
    // of it is cut out and parsed.
    if (!s_parseNumber(fields[0], entry.mountId) || !s_parseNumber(fields[1], entry.parentId)
        || colon == std::string_view::npos || !s_parseNumber(fields[2].substr(0, colon), entry.devMajor)
        || !s_parseNumber(fields[2].substr(colon + 1), entry.devMinor))
        return std::nullopt;
    // Unescaping comes after the split, since a decoded space in a folder name would otherwise
    // break the field in two.
    entry.mountRoot = s_unescape(fields[3]);
    entry.mountPoint = s_unescape(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint.front() != '/')
        return std::nullopt;
    PathRules::removeTrailingSeparator(entry.mountPoint);
    entry.mountOptions = std::string(fields[5]);
    entry.fsType = s_unescape(dash[1]);
    entry.source = s_unescape(dash[2]);
    // The super options are the one field that may be missing; they are then left empty and the
    // line still counts.
    entry.superOptions = dash + 3 < fields.end() ? std::string(dash[3]) : std::string();
    return entry;
}

bool s_isUnder(std::string_view mountPoint, std::initializer_list<std::string_view> folders)
{
    // The folder is the first argument of isSubPath and the path being tested the second, the same
    // order as in the duplicate test in load().
    return std::any_of(folders.begin(), folders.end(),
                       [&](std::string_view f) { return PathRules::isSubPath(f, mountPoint); });
}

bool s_startsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// ---- the source over the running system ------------------------------------

std::string s_realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so free has to be the deleter.
    // A path that does not resolve gives an empty string, which the callers take as "no device".
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// udev writes unsafe bytes of a label as \xHH.
std::string s_decodeUdevName(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        // The length is tested before name[i + 1] is read, and it also ensures that both hex
        // digits exist.
        if (name[i] == '\\' && name.size() - i >= 4 && name[i + 1] == 'x') {
            const auto hex = name.substr(i + 2, 2);
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + 2, value, 16);
            // Both digits must be used up: "\x20" gives 32, a space, while "\x2g" stops after one
            // digit and is copied unchanged.
            if (ec == std::errc() && end == hex.data() + 2) {
                out.push_back(char(value));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

// Reads the running system. m_root is "" in use; tests give a folder that
// holds a made-up proc/, sys/ and dev/ tree.
class CSystemVolumeSource final : public IVolumeSource {
public:
    // The root is put in front of paths that already begin with "/", so it needs no trailing
    // separator.
    explicit CSystemVolumeSource(std::string root) : m_root(std::move(root)) {}

    std::optional<std::string> mountInfoText() const override
    {
        return readFileBytes(m_root + "/proc/self/mountinfo");
    }

    std::optional<CVfsStats> statVfs(const std::string& path) const override
    {
        // The word struct is needed, because the function of the same name hides the type.
        struct statvfs st {};
        if (::statvfs((m_root + path).c_str(), &st) != 0)
            return std::nullopt;
        CVfsStats stats;
        stats.blockCount = std::uint64_t(st.f_blocks);
        // f_bavail counts the blocks an unprivileged user may still take; f_bfree would include
        // those reserved for root.
        stats.availBlockCount = std::uint64_t(st.f_bavail);
        stats.fragmentSize = std::uint64_t(st.f_frsize);
        stats.isReadOnly = (st.f_flag & ST_RDONLY) != 0;
        return stats;
    }

    // Goes from the mount source to its device node, from the node's name to its sysfs folder, and
    // from there to the whole disk, whose folder tells about removability and bus. A source such
    // as "tmpfs" or "server:/export" names no device and ends at the first test.
    std::optional<CBlockDeviceInfo> blockDevice(const std::string& source) const override
    {
        if (!s_startsWith(source, "/dev/"))
            return std::nullopt;
        // "/dev/mapper/vg-root" and "/dev/disk/by-uuid/..." are links to the node
        const std::string device = s_realPath(m_root + source);
        const auto slash = device.rfind('/');
        if (device.empty() || slash == std::string::npos)
            return std::nullopt;
        CBlockDeviceInfo info;
        info.kernelName = device.substr(slash + 1);
        // The entries of /sys/class/block are links. Only the resolved path shows the parent disk
        // and the buses the device hangs on.
        const std::string sysPath = s_realPath(m_root + "/sys/class/block/" + info.kernelName);
        if (sysPath.empty())
            return std::nullopt;
        // a partition's sysfs folder sits inside its disk's folder
        std::string diskPath = sysPath;
        // Only a partition's folder has a "partition" file. For ".../block/sda/sda1" the last
        // component is cut off, leaving ".../block/sda"; a whole disk keeps its path. This also
        // handles "mmcblk0p1", where stripping digits from the name would not.
        if (::access((sysPath + "/partition").c_str(), F_OK) == 0)
            diskPath = sysPath.substr(0, sysPath.rfind('/'));
        info.diskName = diskPath.substr(diskPath.rfind('/') + 1);
        const auto removable = readFileBytes(m_root + "/sys/block/" + info.diskName + "/removable");
        // The file's text ends in a newline, so only its start is compared. An unreadable file
        // counts as not removable.
        info.isRemovable = removable && s_startsWith(*removable, "1");
        // The resolved root folder is cut off first, so that a test folder with "/usb" in its own
        // path does not make every disk a USB disk. With an empty root this removes just the
        // leading "/", and "/usb" further along is still found.
        const std::string busPath = diskPath.substr(std::min(diskPath.size(), s_realPath(m_root + "/").size()));
        info.isUsb = busPath.find("/usb") != std::string::npos;
        return info;
    }

    // The by-label links lead from label to device, so finding the label of a device means
    // resolving the links one by one until one reaches the same node.
    std::string volumeLabel(const std::string& source) const override
    {
        if (!s_startsWith(source, "/dev/"))
            return {};
        // The source may be a link as well, such as "/dev/mapper/...", so both sides are compared
        // in resolved form.
        const std::string device = s_realPath(m_root + source);
        if (device.empty())
            return {};
        const std::string folder = m_root + "/dev/disk/by-label";
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
        if (!dir)
            return {};
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // A dangling link resolves to an empty string and cannot match, because device was
            // checked to be non-empty.
            if (s_realPath(folder + "/" + std::string(name)) == device)
                return s_decodeUdevName(name);
        }
        return {};
    }

private:
    std::string m_root;
};

} // namespace

// Entries keep the order of the text, which load() relies on to tell which of two mounts on one
// mount point came later. A last line without a newline is read too.
std::vector<CMountEntry> parseMountInfo(std::string_view text)
{
    std::vector<CMountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto next = text.find('\n', pos);
        const auto end = next == std::string_view::npos ? text.size() : next;
        if (auto entry = s_parseLine(text.substr(pos, end - pos)))
            entries.push_back(std::move(*entry));
        pos = end + 1;
    }
    return entries;
}

std::shared_ptr<IVolumeSource> makeSystemVolumeSource(const std::string& rootFolder)
{
    return std::make_shared<CSystemVolumeSource>(rootFolder);
}

// ---- the table ---------------------------------------------------------------

class CVolumeTable::CImp {
public:
    explicit CImp(std::shared_ptr<IVolumeSource> source) : m_source(std::move(source)) {}

    void load();
    // Takes m_mutex itself, so it must not be called with the mutex held. It returns a copy, which
    // stays valid across a refresh.
    std::optional<CVolumeInfo> findVolume(std::string_view path) const;
    // Uses only the entry and m_source, so load() can call it without the lock.
    DriveType typeOf(const CMountEntry& entry) const;

    // Set at construction and not replaced afterwards, so it is used without the mutex; its calls
    // may block on a device.
    std::shared_ptr<IVolumeSource> m_source;
    mutable std::mutex m_mutex;             // guards everything below
    std::vector<CVolumeInfo> m_volumes;     // visible mounts, mount-point order
    // Display name to root path, for listed volumes only.
    std::map<std::string, std::string> m_rootByName;
    // Mutable because the const clusterSizeOfPath() fills it. load() empties it, as a mount id can
    // later belong to another mount.
    mutable std::unordered_map<int, std::uint32_t> m_clusterByMountId;
};

// The first match wins. The file system type is tried first, which settles network, optical and
// RAM mounts without asking for a block device.
DriveType CVolumeTable::CImp::typeOf(const CMountEntry& entry) const
{
    if (s_isNetwork(entry.fsType))
        return DriveType::Remote;
    if (entry.fsType == "iso9660" || entry.fsType == "udf")
        return DriveType::CdRom;
    if (s_isRamFs(entry.fsType))
        return DriveType::RamDisk;
    const auto device = m_source->blockDevice(entry.source);
    if (!device)
        return DriveType::Fixed;
    // Optical and floppy drives are picked out by name before the removable test, which would
    // otherwise claim those that report removable media.
    if (s_startsWith(device->diskName, "sr"))
        return DriveType::CdRom;
    if (s_startsWith(device->diskName, "fd"))
        return DriveType::Floppy;
    if (device->isRemovable || device->isUsb)
        return DriveType::Removable;
    return DriveType::Fixed;
}

// Builds the new table in local variables and takes the lock only to swap it in, so readers go on
// using the old one while the source is being read.
void CVolumeTable::CImp::load()
{
    const auto text = m_source->mountInfoText();
    // An unreadable mount table gives an empty one rather than an error; every path is then
    // without a volume.
    auto entries = text ? parseMountInfo(*text) : std::vector<CMountEntry>();

    // a later mount on the same mount point hides the earlier one
    {
        // The first pass notes the last index for each mount point, the second keeps only the
        // entry at that index. With "/" at indexes 0 and 2, only the one at 2 remains.
        std::map<std::string, std::size_t> lastIndex;
        for (std::size_t i = 0; i < entries.size(); ++i)
            lastIndex[entries[i].mountPoint] = i;
        std::vector<CMountEntry> visible;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (lastIndex[entries[i].mountPoint] == i)
                visible.push_back(std::move(entries[i]));
        entries = std::move(visible);
    }

    std::vector<CVolumeInfo> volumes;
    // Indexes rather than pointers, because volumes grows and may move its elements.
    std::vector<std::size_t> candidates; // indexes into volumes that may be listed
    for (const auto& entry : entries) {
        CVolumeInfo info;
        info.mountPoint = entry.mountPoint;
        info.rootPath = entry.mountPoint;
        PathRules::addTrailingSeparator(info.rootPath);
        info.fsType = entry.fsType;
        info.source = entry.source;
        info.mountRoot = entry.mountRoot;
        info.devMajor = entry.devMajor;
        info.devMinor = entry.devMinor;
        info.mountId = entry.mountId;
        info.isPseudo = s_isPseudo(entry.fsType);
        info.isNetwork = s_isNetwork(entry.fsType);
        const bool isRoot = entry.mountPoint == "/";
        // Device major 7 is the Linux loop driver; testing it also catches a loop mount whose
        // source does not start with "/dev/loop".
        const bool isLoop = s_startsWith(entry.source, "/dev/loop") || entry.devMajor == 7;
        const bool isHiddenRam = s_isRamFs(entry.fsType)
                                 && !s_isUnder(entry.mountPoint, {"/media", "/mnt", "/run/media"});
        const bool excluded = info.isPseudo || s_isSquashFs(entry.fsType) || isLoop || isHiddenRam;
        // The root is a candidate even on squashfs, a loop image or a RAM file system, as on a
        // live system.
        if (isRoot || !excluded) {
            info.driveType = typeOf(entry);
            // The volume is appended at the end of this pass, so the present size is the index it
            // will get.
            candidates.push_back(volumes.size());
        } else {
            // An excluded mount still gets a type, since driveType() answers for paths on unlisted
            // volumes too.
            info.driveType = info.isPseudo ? DriveType::Unknown : typeOf(entry);
        }
        volumes.push_back(std::move(info));
    }

    // Bind duplicates: keep the entry whose mount root is highest; "/" wins ties,
    // then the shorter mount point, then the earlier mount.
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        const auto& va = volumes[a];
        const auto& vb = volumes[b];
        if ((va.mountPoint == "/") != (vb.mountPoint == "/"))
            return va.mountPoint == "/";
        // A mount root that contains another cannot be the longer one, so this order places a
        // covering entry before those it covers. The single pass below depends on that, as it
        // compares only with entries already kept.
        if (va.mountRoot.size() != vb.mountRoot.size())
            return va.mountRoot.size() < vb.mountRoot.size();
        return va.mountPoint.size() < vb.mountPoint.size();
    });
    std::vector<std::size_t> kept;
    for (const auto index : candidates) {
        auto& volume = volumes[index];
        // With device 8:2 mounted at "/home" with root "/", a bind mount of the same device with
        // root "/www" is a duplicate, as "/" contains "/www". Two btrfs subvolumes with roots
        // "/@home" and "/@var" do not contain each other, so both stay.
        const bool isDuplicate = volume.mountPoint != "/"
            && std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
                   const auto& other = volumes[k];
                   return other.devMajor == volume.devMajor && other.devMinor == volume.devMinor
                          && PathRules::isSubPath(other.mountRoot, volume.mountRoot);
               });
        if (!isDuplicate) {
            volume.isListed = true;
            kept.push_back(index);
        }
    }

    // This reorders volumes and makes the indexes in candidates and kept meaningless, so it has to
    // come after the duplicate pass.
    std::sort(volumes.begin(), volumes.end(),
              [](const CVolumeInfo& a, const CVolumeInfo& b) { return a.mountPoint < b.mountPoint; });
    std::map<std::string, std::string> rootByName;
    for (auto& volume : volumes) {
        if (!volume.isListed)
            continue;
        // Labels are looked up for listed volumes only, since each lookup may walk the whole
        // by-label folder.
        volume.label = m_source->volumeLabel(volume.source);
        volume.displayName = volume.label.empty() ? volume.mountPoint
                                                  : volume.label + " (" + volume.mountPoint + ")";
        rootByName.emplace(volume.displayName, volume.rootPath);
    }

    // The list, the names and the emptied cache change under one lock, so a reader cannot meet the
    // volumes of one scan with the names of another.
    std::lock_guard lock(m_mutex);
    m_volumes = std::move(volumes);
    m_rootByName = std::move(rootByName);
    m_clusterByMountId.clear();
}

std::optional<CVolumeInfo> CVolumeTable::CImp::findVolume(std::string_view path) const
{
    // A path that cannot be normalised, such as a relative one, has no volume.
    auto normal = PathRules::lexicallyNormal(path);
    if (!normal)
        return std::nullopt;
    // Lets a mount point match itself: "/home" becomes "/home/" and is covered by root path
    // "/home/", while "/homework/" is not and falls to "/".
    PathRules::addTrailingSeparator(*normal);
    std::lock_guard lock(m_mutex);
    const CVolumeInfo* best = nullptr;
    for (const auto& volume : m_volumes) {
        // both end with "/", so a byte prefix is a folder prefix
        if (std::string_view(*normal).starts_with(volume.rootPath)
            && (!best || volume.rootPath.size() > best->rootPath.size()))
            best = &volume;
    }
    if (!best)
        return std::nullopt;
    // Copied while the lock is still held, as a refresh may replace m_volumes right after.
    return *best;
}

// A null source means the running system. The first scan is done here, so a table is filled once
// constructed.
CVolumeTable::CVolumeTable(std::shared_ptr<IVolumeSource> source)
    : m_imp(std::make_unique<CImp>(source ? std::move(source) : makeSystemVolumeSource()))
{
    m_imp->load();
}

// Defined here because unique_ptr needs the complete CImp to destroy it, and the header only
// declares that class.
CVolumeTable::~CVolumeTable() = default;

void CVolumeTable::refresh()
{
    m_imp->load();
}

std::vector<CVolumeInfo> CVolumeTable::listVolumes() const
{
    // load() has already sorted the volumes, so the copies come out in mount-point order.
    std::lock_guard lock(m_imp->m_mutex);
    std::vector<CVolumeInfo> listed;
    for (const auto& volume : m_imp->m_volumes)
        if (volume.isListed)
            listed.push_back(volume);
    return listed;
}

std::optional<std::string> CVolumeTable::rootOfDisplayName(std::string_view displayName) const
{
    std::lock_guard lock(m_imp->m_mutex);
    const auto it = m_imp->m_rootByName.find(std::string(displayName));
    if (it == m_imp->m_rootByName.end())
        return std::nullopt;
    return it->second;
}

std::optional<CVolumeInfo> CVolumeTable::volumeOf(std::string_view path) const
{
    return m_imp->findVolume(path);
}

std::string CVolumeTable::rootPathOf(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    return volume ? volume->rootPath : std::string();
}

// The lock is taken twice, for the lookup and for the store, and not held during statVfs, which
// may block on a slow device. findVolume comes first because it locks the same non-recursive
// mutex.
std::uint32_t CVolumeTable::clusterSizeOfPath(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    // Network volumes are answered without statvfs, which can hang when the server does not
    // respond.
    if (!volume || volume->isNetwork)
        return 0;
    {
        std::lock_guard lock(m_imp->m_mutex);
        const auto it = m_imp->m_clusterByMountId.find(volume->mountId);
        if (it != m_imp->m_clusterByMountId.end())
            return it->second;
    }
    const auto stats = m_imp->m_source->statVfs(volume->mountPoint);
    if (!stats || stats->fragmentSize > UINT32_MAX)
        return 0; // not cached: the volume may answer later
    const auto cluster = std::uint32_t(stats->fragmentSize);
    std::lock_guard lock(m_imp->m_mutex);
    m_imp->m_clusterByMountId[volume->mountId] = cluster;
    return cluster;
}

std::optional<CDiskSpace> CVolumeTable::diskSpace(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    if (!volume)
        return std::nullopt;
    // Asked anew on each call, since free space changes without any change of mounts.
    const auto stats = m_imp->m_source->statVfs(volume->mountPoint);
    if (!stats)
        return std::nullopt;
    CDiskSpace space;
    // Blocks are counted in units of f_frsize: 1000 blocks of 4096 bytes make 4,096,000 bytes.
    space.totalBytes = stats->blockCount * stats->fragmentSize;
    space.freeBytes = stats->availBlockCount * stats->fragmentSize;
    return space;
}

bool CVolumeTable::isWriteProtected(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    if (!volume)
        return false;
    // Read live rather than from the snapshot, so a remount as read-only shows without a refresh.
    // A failed call gives false, as does a path without a volume.
    const auto stats = m_imp->m_source->statVfs(volume->mountPoint);
    return stats && stats->isReadOnly;
}

DriveType CVolumeTable::driveType(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    return volume ? volume->driveType : DriveType::NoRootDir;
}

bool CVolumeTable::isPseudoFileSystem(std::string_view path) const
{
    const auto volume = m_imp->findVolume(path);
    // A path that no volume covers gives false, the same answer as for an ordinary file system.
    return volume && volume->isPseudo;
}

namespace {
// Owner: CVolumeTable::defaultTable / setDefaultTable.
std::mutex s_defaultMutex;
// Null until the first defaultTable(), and again after setDefaultTable(nullptr).
std::shared_ptr<CVolumeTable> s_defaultTable;
} // namespace

std::shared_ptr<CVolumeTable> CVolumeTable::defaultTable()
{
    // Held while the table is made, so that threads arriving together get the same one; the first
    // caller waits for the scan. Callers share ownership, so a table they hold outlives its
    // replacement.
    std::lock_guard lock(s_defaultMutex);
    if (!s_defaultTable)
        s_defaultTable = std::make_shared<CVolumeTable>(makeSystemVolumeSource());
    return s_defaultTable;
}

std::shared_ptr<CVolumeTable> CVolumeTable::setDefaultTable(std::shared_ptr<CVolumeTable> table)
{
    std::lock_guard lock(s_defaultMutex);
    // The result is null when no table had been made yet; passing it back later restores that
    // state as well.
    auto previous = std::move(s_defaultTable);
    s_defaultTable = std::move(table);
    return previous;
}
