// CKVDiskCache: the cache file (header, items, nodes) and its atomic replacement
// on disk. All numbers little-endian without padding; version 3 only.
#include "CKVDiskCache.h"

#include "CKVDiskCache_p.h"

#include <Win32Error.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CKVDiskCache::serialize(ISerializeFile* file, bool store, _CThreadSerializeHelper* progress)
{
    if (!file)
        return false;
    _CSemaphoreLock_ guard(&m_lock);
    return store ? _store(file, progress) : _load(file, progress);
}

bool CKVDiskCache::_store(ISerializeFile* file, _CThreadSerializeHelper* progress)
{
    CSerializeHelper helper;
    try {
        helper.beginWrite(file, CSerializeHelper::kChunkSize);
        helper.writeDword(kFileVersion);
        helper.writeQword(m_minimalFileSize);
        if (progress) {
            std::uint64_t total = m_items.size();
            for (const auto& item : m_items)
                if (const CInfoNode* root = item->getNode(); root && root->m_children)
                    total += root->m_children->size();
            progress->init(total);
            helper.writeQword(total);
        } else {
            helper.writeQword(0);
        }
        helper.writeDword(std::uint32_t(m_items.size()));
        for (const auto& item : m_items) {
            if (progress) {
                progress->step(0);
                if (progress->isCancel())
                    throw _CThreadSerializeHelper::CExc();
            }
            item->serialize(helper, progress, 1);
        }
        return helper.end();
    } catch (const _CThreadSerializeHelper::CExc&) {
    } catch (const CSerializeHelper::CError&) {
    } catch (const std::bad_alloc&) {
    }
    helper.end();
    return false;
}

bool CKVDiskCache::_load(ISerializeFile* file, _CThreadSerializeHelper* progress)
{
    CSerializeHelper helper;
    // Items are read aside and take the place of the cache's only at the end: a
    // damaged file must leave the cache as it was.
    std::vector<std::unique_ptr<CCacheItem>> loaded;
    std::uint64_t minimalFileSize = 0;
    bool headerRead = false;
    try {
        if (!helper.beginRead(file))
            return false;
        if (helper.readDword() != kFileVersion)
            return false;
        minimalFileSize = helper.readQword();
        const std::uint64_t total = helper.readQword();
        if (progress)
            progress->init(total);
        const std::uint32_t count = helper.readDword();
        headerRead = true;
        // an item is at least its time and a root node
        if (std::uint64_t(count) * (8 + 36) > helper.bytesLeft())
            throw CSerializeHelper::CError();
        loaded.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (progress && progress->isCancel())
                throw _CThreadSerializeHelper::CExc();
            auto item = std::make_unique<CCacheItem>();
            item->serialize(helper, progress, 1);
            loaded.push_back(std::move(item));
            if (progress)
                progress->step(0);
        }
        m_items = std::move(loaded);
        m_minimalFileSize = minimalFileSize;
        return true;
    } catch (const _CThreadSerializeHelper::CExc&) {
        // a cancel keeps what was read completely, as the load dialog promises
        if (headerRead) {
            m_items = std::move(loaded);
            m_minimalFileSize = minimalFileSize;
        }
    } catch (const CSerializeHelper::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

namespace {

// The file a path names, symbolic links followed, so a link to the cache
// file survives its replacement. The path itself when it does not exist yet.
std::string resolveTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0)
            return current;
        target.resize(std::size_t(length));
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return current;
}

struct CTempFile {
    std::string path;
    int fd = -1;
    bool keep = false;
    ~CTempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!keep && !path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

bool CKVDiskCache::s_isCacheFile(const CString& path)
{
    const int fd = ::open(path.GetString(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    CFdSerializeFile file(fd, true);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) < kHeaderBytes)
        return false;
    std::uint32_t version = 0;
    return file.read(&version, sizeof version) == sizeof version && version == kFileVersion;
}

bool CKVDiskCache::s_deleteCacheFile(const CString& path)
{
    const std::string target = resolveTarget(path.str());
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!s_isCacheFile(CString(target)))
        return false;
    return ::unlink(target.c_str()) == 0;
}

bool CKVDiskCache::storeFile(const CString& path, _CThreadSerializeHelper* progress)
{
    if (path.IsEmpty())
        return false;
    const std::string target = resolveTarget(path.str());
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // a file chosen by the settings is replaced only when it is ours
        if (!s_isCacheFile(CString(target))) {
            SetLastError(5);
            return false;
        }
        mode = st.st_mode & 07777;
    }
    CTempFile temp;
    temp.path = target + ".XXXXXX";
    temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
    if (temp.fd < 0) {
        temp.path.clear();
        return false;
    }
    if (::fchmod(temp.fd, mode) != 0)
        return false;
    CFdSerializeFile file(temp.fd, false);
    if (!serialize(&file, true, progress))
        return false;
    if (::fsync(temp.fd) != 0)
        return false;
    if (::close(temp.fd) != 0) {
        temp.fd = -1;
        return false;
    }
    temp.fd = -1;
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        return false;
    temp.keep = true;
    // the rename itself must reach the disk too
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool CKVDiskCache::loadFile(const CString& path, _CThreadSerializeHelper* progress)
{
    const int fd = ::open(path.GetString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    CFdSerializeFile file(fd, true);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return serialize(&file, false, progress);
}
