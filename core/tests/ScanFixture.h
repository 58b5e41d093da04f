// Test helpers for the scan: a temporary folder tree built at run time and an
// independent count of it (lstat-based, not using the scanner's code).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace scanfixture {

inline void writeFile(const std::string& path, std::uint64_t size, char fill = 'x')
{
    std::ofstream out(path, std::ios::binary);
    std::string block(4096, fill);
    while (size > 0) {
        const std::uint64_t n = size < block.size() ? size : block.size();
        out.write(block.data(), std::streamsize(n));
        size -= n;
    }
}

// A file of that length with only its last byte written: no blocks before it.
inline void writeSparseFile(const std::string& path, std::uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "z", 1, off_t(size - 1)), 1);
    ::close(fd);
}

inline void makeDir(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it.
class CTempDir {
public:
    // base: the folder to make it in; null = $TMPDIR, else /tmp
    explicit CTempDir(const char* base = nullptr)
    {
        if (!base)
            base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvscan.XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        if (made)
            m_path = made;
        ::chmod(m_path.c_str(), 0755);
    }
    ~CTempDir()
    {
        if (m_path.empty())
            return;
        // give every folder its bits back first (the tests make unreadable ones)
        ::nftw(m_path.c_str(), [](const char* p, const struct stat* s, int type, FTW*) {
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(p, 0755);
            (void)s;
            return 0;
        }, 32, FTW_PHYS);
        ::nftw(m_path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 32,
               FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct CCount {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t size = 0;
    std::uint64_t sizeOnDisk = 0;
};

inline std::uint64_t clusterOf(const std::string& path)
{
    struct statvfs info {};
    return ::statvfs(path.c_str(), &info) == 0 ? info.f_frsize : 0;
}

inline std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit)
{
    return unit == 0 || value % unit == 0 ? value : (value / unit + 1) * unit;
}

// Files: every entry that is not a folder; folders: directories and links to
// them; links and other volumes' roots are not entered. Size on disk: allocated
// bytes when below the size (sparse), else the size, rounded up to the cluster.
inline void countTree(const std::string& folder, std::uint64_t cluster, CCount& count, dev_t device)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    for (dirent* e = ::readdir(dir); e; e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        struct stat target {};
        const bool isLinkToDir = S_ISLNK(info.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        if (S_ISDIR(info.st_mode) || isLinkToDir) {
            ++count.folders;
            if (S_ISDIR(info.st_mode) && info.st_dev == device)
                countTree(path, cluster, count, device);
            continue;
        }
        ++count.files;
        if (S_ISLNK(info.st_mode))
            continue;
        const std::uint64_t size = std::uint64_t(info.st_size);
        const std::uint64_t allocated = std::uint64_t(info.st_blocks) * 512;
        count.size += size;
        count.sizeOnDisk += roundUp(S_ISREG(info.st_mode) && allocated < size ? allocated : size, cluster);
    }
    ::closedir(dir);
}

inline CCount countTree(const std::string& folder)
{
    CCount count;
    struct stat info {};
    ::lstat(folder.c_str(), &info);
    countTree(folder, clusterOf(folder), count, info.st_dev);
    return count;
}

} // namespace scanfixture
