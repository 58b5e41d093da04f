// Helpers of the tests that hold the live scan cache against the disk: a
// snapshot of a folder tree as the cache should keep it (walked here, with
// lstat and descriptors, not with the scanner's code; a symbolic link to a
// folder is a folder without contents or size, any other link a file of size
// 0, as a fresh scan counts them), the same snapshot of a
// cached tree, their differences, and waiting until the updater has applied
// everything up to a sentinel change.
#pragma once

#include "ScanFixture.h"

#include <platform/tests/WaitUntil.h>

#include <CCacheUpdater.h>
#include <CInfoNode.h>
#include <CKVDiskCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cachedrift {

// One folder (its direct files' totals) or one file with a node of its own.
struct CEntry {
    bool isDir = false;
    std::uint64_t size = 0;
    std::uint64_t sizeOnDisk = 0;
    std::uint32_t fileCount = 0;
    bool operator==(const CEntry&) const = default;
};
using CSnapshot = std::map<std::string, CEntry>; // relative path ("" is the root) -> entry

inline std::string describe(const CEntry& e)
{
    std::ostringstream out;
    out << (e.isDir ? "folder" : "file") << " size " << e.size << " on disk " << e.sizeOnDisk;
    if (e.isDir)
        out << " files " << e.fileCount;
    return out.str();
}

// The folder at dirFd, relative path rel: folders always, files of at least
// minimalSize, every file in its folder's totals.
inline void snapshotDisk(int dirFd, const std::string& rel, std::uint64_t minimalSize, std::uint64_t cluster,
                         CSnapshot& out)
{
    CEntry& folder = out[rel];
    folder.isDir = true;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> subfolders;
    for (dirent* e = ::readdir(dir); e; e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string path = rel.empty() ? name : rel + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            subfolders.push_back(name);
            continue;
        }
        const bool isLink = S_ISLNK(info.st_mode);
        struct stat target {};
        if (isLink && ::fstatat(dirFd, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)) {
            // a link to a folder: a folder that is never entered and adds nothing
            out[path] = CEntry{true, 0, 0, 0};
            continue;
        }
        // a link to a file (or to nothing) is a file without size
        const std::uint64_t size = isLink ? 0 : std::uint64_t(info.st_size);
        const std::uint64_t allocated = isLink ? 0 : std::uint64_t(info.st_blocks) * 512;
        const std::uint64_t onDisk =
            scanfixture::roundUp(S_ISREG(info.st_mode) && allocated < size ? allocated : size, cluster);
        out[rel].size += size;
        out[rel].sizeOnDisk += onDisk;
        ++out[rel].fileCount;
        if (size >= minimalSize)
            out[path] = CEntry{false, size, onDisk, 0};
    }
    ::closedir(dir);
    for (const std::string& name : subfolders) {
        const int childFd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0)
            continue;
        snapshotDisk(childFd, rel.empty() ? name : rel + "/" + name, minimalSize, cluster, out);
        ::close(childFd);
    }
}

inline CSnapshot snapshotDisk(const std::string& root, std::uint64_t minimalSize)
{
    CSnapshot out;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    snapshotDisk(fd, "", minimalSize, scanfixture::clusterOf(root), out);
    ::close(fd);
    return out;
}

inline void snapshotNode(const CInfoNode& node, const std::string& rel, CSnapshot& out)
{
    CEntry entry;
    entry.isDir = node.isDirectory();
    entry.size = node.m_size;
    entry.sizeOnDisk = node.m_sizeOnDisk;
    entry.fileCount = entry.isDir ? node.m_fileCount : 0;
    out[rel] = entry;
    if (!node.m_children)
        return;
    for (const CInfoNode* child : *node.m_children)
        snapshotNode(*child, rel.empty() ? child->m_name.str() : rel + "/" + child->m_name.str(), out);
}

// The cached tree of root (with "/"), under the cache's lock.
inline CSnapshot snapshotCache(CKVDiskCache& cache, const std::string& root)
{
    CSnapshot out;
    cache.lockUnlock(true);
    CCacheItem* item = cache._findItem(CString(root), false);
    if (CInfoNode* node = item ? cache._findNode(item, CString(root), false) : nullptr)
        snapshotNode(*node, "", out);
    cache.lockUnlock(false);
    return out;
}

// "" when equal, else the first differences, one a line.
inline std::string differences(const CSnapshot& disk, const CSnapshot& cached)
{
    std::ostringstream out;
    int shown = 0;
    auto note = [&](const std::string& text) {
        if (shown++ < 25)
            out << "  " << text << "\n";
    };
    for (const auto& [path, entry] : disk) {
        const auto it = cached.find(path);
        if (it == cached.end())
            note("missing from the cache: /" + path + " (" + describe(entry) + ")");
        else if (!(it->second == entry))
            note("/" + path + ": disk " + describe(entry) + ", cache " + describe(it->second));
    }
    for (const auto& [path, entry] : cached)
        if (!disk.count(path))
            note("only in the cache: /" + path + " (" + describe(entry) + ")");
    if (shown > 25)
        out << "  ... " << (shown - 25) << " more\n";
    return out.str();
}

using ::waitUntil;

inline bool isCachedFolder(CKVDiskCache& cache, const std::string& path)
{
    cache.lockUnlock(true);
    CCacheItem* item = cache._findItem(CString(path), false);
    CInfoNode* node = item ? cache._findNode(item, CString(path), false) : nullptr;
    const bool isFolder = node && node->isDirectory();
    cache.lockUnlock(false);
    return isFolder;
}

// Makes a sentinel folder in root and waits until the updater has applied it
// and then run one batch that found nothing to do: every change made before
// the sentinel is in the cache then (the watcher reports in order, a quiet
// batch has nothing left to read). The updater must not be paused.
inline bool settle(CCacheUpdater& updater, CKVDiskCache& cache, const std::string& root, int timeoutMs = 60000)
{
    static std::atomic<int> s_serial{0};
    const std::string sentinel = root + "sentinel-" + std::to_string(++s_serial) + "/";
    if (::mkdir(sentinel.c_str(), 0755) != 0)
        return false;
    if (!waitUntil([&] { return isCachedFolder(cache, sentinel); }, timeoutMs))
        return false;
    const std::uint64_t quiet = updater.quietBatchCount();
    return waitUntil([&] { return updater.quietBatchCount() > quiet; }, timeoutMs);
}

} // namespace cachedrift
