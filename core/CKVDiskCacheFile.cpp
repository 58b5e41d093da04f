// CKVDiskCache: the cache file (header, items, nodes) and its atomic replacement
// on disk. All numbers little-endian without padding; version 3 only.
#include "CKVDiskCache.h"

#include <AtomicFile.h>

#include "CKVDiskCache_p.h"

#include <Win32Error.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Moves the whole scan cache between memory and one file. storeFile resolves links, refuses to
// replace an existing file that s_isCacheFile rejects, and gives the atomic writer a callback that
// runs serialize; loadFile opens a regular file and runs serialize the other way. serialize holds
// m_lock for the entire pass, so its caller must not hold it already. _load must read fields in
// exactly the order _store writes them: version, minimal file size, progress total, item count,
// items.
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
            // One progress unit per item plus one per direct child of its root: two items whose
            // roots have 5 and 0 children give 7. The total is stored so that a later load can
            // size its progress before reading any item.
            std::uint64_t total = m_items.size();
            for (const auto& item : m_items)
                if (const CInfoNode* root = item->getNode(); root && root->m_children)
                    total += root->m_children->size();
            progress->init(total);
            helper.writeQword(total);
        } else {
            // The field is written even without progress, because _load reads it unconditionally.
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
    // Reached only after a cancel or an error, so the result of end() no longer matters.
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
        // From here on a cancel replaces the cache's items; one raised earlier leaves them alone.
        headerRead = true;
        // an item is at least its time and a root node
        if (std::uint64_t(count) * (8 + 36) > helper.bytesLeft())
            throw CSerializeHelper::CError();
        // The size check above bounds this allocation by the file's length. It multiplies in 64
        // bits, since a large count times 44 would wrap in 32.
        loaded.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (progress && progress->isCancel())
                throw _CThreadSerializeHelper::CExc();
            auto item = std::make_unique<CCacheItem>();
            item->serialize(helper, progress, 1);
            // An item joins the list only once read completely, so a cancel or error inside
            // serialize drops the partial one.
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
            // The cache changes here although the result is still false: a cancel after three
            // items leaves exactly those three.
            m_items = std::move(loaded);
            m_minimalFileSize = minimalFileSize;
        }
    } catch (const CSerializeHelper::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

bool CKVDiskCache::s_isCacheFile(const CString& path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the file type is
    // checked.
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
    const std::optional<std::string> target = resolveFileLinks(path.str());
    if (!target)
        return false;
    struct stat st {};
    // A file that is already gone counts as deleted.
    if (::lstat(target->c_str(), &st) != 0)
        return errno == ENOENT;
    if (!s_isCacheFile(CString(*target)))
        return false;
    return ::unlink(target->c_str()) == 0;
}

bool CKVDiskCache::storeFile(const CString& path, _CThreadSerializeHelper* progress)
{
    if (path.IsEmpty())
        return false;
    // The link's target is what gets checked and replaced, so a link at path survives.
    const std::optional<std::string> target = resolveFileLinks(path.str());
    if (!target)
        return false;
    struct stat st {};
    // a file chosen by the settings is replaced only when it is ours
    if (::stat(target->c_str(), &st) == 0 && !s_isCacheFile(CString(*target))) {
        SetLastError(5);
        return false;
    }
    return writeFileAtomicallyWith(*target, [&](int fd) {
        CFdSerializeFile file(fd, false);
        return serialize(&file, true, progress);
    });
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
