// The registry image codec, the process-local registry blocks and the lookup.
#include "CShrCfg.h"
#include "CShrCfg_p.h"

#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kField = sizeof(ShrField);

void putField(unsigned char*& at, ShrField value)
{
    // Copied with memcpy because names of any length come before later fields, so a field can
    // start at an unaligned address.
    std::memcpy(at, &value, kField);
    at += kField;
}

// Reads one field when it lies wholly before end.
bool getField(const unsigned char*& at, const unsigned char* end, ShrField& value)
{
    // Measures the distance left instead of advancing first, so at never passes end, and a failed
    // read leaves it where it was.
    if (std::size_t(end - at) < kField)
        return false;
    std::memcpy(&value, at, kField);
    at += kField;
    return true;
}

// The named blocks of this process. Each name maps to the block its holders
// share; an expired entry means the last holder closed it.
struct BlockTable {
    // Guards the map only; the bytes inside a block are covered by the registry mutex.
    std::mutex lock;
    std::map<CString, std::weak_ptr<void>> blocks;
};

BlockTable& blockTable()
{
    // Owned by Basalon: the one table of the process, shared by every library.
    static BlockTable table;
    return table;
}

} // namespace

std::recursive_mutex& shrRegistryMutex()
{
    // Owned by Basalon: stands for the registry's named mutex within the process.
    static std::recursive_mutex mutex;
    return mutex;
}

ShrProcessId ShrCurrentProcessId()
{
    // Asked each time: a forked child is another process with a copy of the image.
    return ShrProcessId(::getpid());
}

// ---------------------------------------------------------------- CShrCfg

CShrCfg::~CShrCfg() = default;

// Must count exactly what writeImage emits, since publish checks this size against the block
// before writing. With 8-byte fields, one process holding one entry named "abc" takes 16 for the
// header, 16 for the process record and 16 + 3 for the entry, 51 bytes in all.
std::size_t CShrCfg::getImageSize() const
{
    std::size_t size = 2 * kField;
    for (const auto& [process, names] : m_processes) {
        size += 2 * kField;
        for (const auto& entry : *names)
            size += 2 * kField + std::size_t(entry.first.GetLength());
    }
    return size;
}

// Does no bounds check of its own. The order of fields here, the sums in getImageSize and the
// reads in readImage describe one layout and have to change together.
void CShrCfg::writeImage(void* destination, std::size_t imageSize) const
{
    auto* at = static_cast<unsigned char*>(destination);
    putField(at, ShrField(imageSize));
    putField(at, ShrField(m_processes.size()));
    for (const auto& [process, names] : m_processes) {
        putField(at, process);
        putField(at, ShrField(names->size()));
        for (const auto& [name, object] : *names) {
            const std::size_t length = std::size_t(name.GetLength());
            putField(at, ShrField(length));
            std::memcpy(at, name.GetString(), length);
            at += length;
            putField(at, reinterpret_cast<ShrField>(object));
        }
    }
}

void CShrCfg::readImage(const void* source, std::size_t sourceBytes)
{
    clear();
    if (!source)
        return;
    const auto* at = static_cast<const unsigned char*>(source);
    const unsigned char* const end = at + sourceBytes;
    ShrField ignoredSize = 0;
    ShrField processCount = 0;
    // A newly created block is all zeros, so its process count reads as 0 and the result is an
    // empty registry; the first publisher needs no separate initialisation.
    if (!getField(at, end, ignoredSize) || !getField(at, end, processCount))
        return;
    for (ShrField p = 0; p < processCount; ++p) {
        ShrField process = 0;
        ShrField entryCount = 0;
        if (!getField(at, end, process) || !getField(at, end, entryCount))
            return;
        // A process identifier that occurs twice in the image adds to the same name map instead of
        // replacing it.
        auto& names = m_processes[process];
        if (!names)
            names = std::make_unique<NameMap>();
        for (ShrField e = 0; e < entryCount; ++e) {
            ShrField length = 0;
            // The length is compared with the bytes left, not added to at, so a huge value cannot
            // wrap around. Stopping here keeps the entries already decoded.
            if (!getField(at, end, length) || length > std::size_t(end - at))
                return;
            CString name(std::string(reinterpret_cast<const char*>(at), std::size_t(length)));
            at += length;
            ShrField object = 0;
            if (!getField(at, end, object))
                return;
            (*names)[name] = reinterpret_cast<void*>(object);
        }
    }
}

void* CShrCfg::find(ShrProcessId process, const CString& name) const
{
    const auto p = m_processes.find(process);
    if (p == m_processes.end())
        return nullptr;
    const auto e = p->second->find(name);
    return e == p->second->end() ? nullptr : e->second;
}

void CShrCfg::clear()
{
    m_processes.clear();
}

void CShrCfg::setObject(ShrProcessId process, const CString& name, void* object)
{
    auto& names = m_processes[process];
    if (!names)
        names = std::make_unique<NameMap>();
    (*names)[name] = object;
}

void CShrCfg::removeObject(ShrProcessId process, const CString& name)
{
    const auto p = m_processes.find(process);
    if (p == m_processes.end())
        return;
    // Erasing a name that is absent does nothing. The emptiness test comes after it, so the last
    // entry takes its process record along.
    p->second->erase(name);
    if (p->second->empty())
        m_processes.erase(p);
}

// ---------------------------------------------------------------- CFileMapping

struct CFileMapping::Block {
    explicit Block(std::size_t sizeBytes) : bytes(sizeBytes, 0) {}
    std::vector<unsigned char> bytes; // zero-filled when made
};

CFileMapping::CFileMapping(const CString& name, std::size_t sizeBytes)
    : m_name(name), m_sizeBytes(sizeBytes)
{
}

CFileMapping::~CFileMapping()
{
    close();
}

bool CFileMapping::open(bool create, std::size_t sizeBytes)
{
    // A size given here matters only if a block is then created. An existing block keeps its own
    // size, which is why callers ask getMappedSize for the real limit.
    if (sizeBytes != 0)
        m_sizeBytes = sizeBytes;
    return openOrCreate(create);
}

bool CFileMapping::openOrCreate(bool create)
{
    // An object that already holds its block keeps it, without touching the table.
    if (m_handle)
        return true;
    BlockTable& table = blockTable();
    std::lock_guard guard(table.lock);
    // Indexing inserts an empty slot for an unknown name, so a plain lookup that finds nothing has
    // to remove it again below.
    auto& slot = table.blocks[m_name];
    m_handle = std::static_pointer_cast<Block>(slot.lock());
    if (!m_handle && create && m_sizeBytes != 0) {
        // The table keeps only a weak reference, so the block's lifetime rests with the
        // CFileMapping objects that hold it. All of this happens under the table lock, so two
        // callers cannot each create a block for the same name.
        m_handle = std::make_shared<Block>(m_sizeBytes);
        slot = m_handle;
    }
    if (!m_handle && slot.expired())
        table.blocks.erase(m_name); // no holder left: keep the table small
    return bool(m_handle);
}

void* CFileMapping::map()
{
    if (!m_handle)
        return nullptr;
    // The vector is never resized after construction, so this address holds for as long as the
    // block does.
    if (!m_view)
        m_view = m_handle->bytes.data();
    return m_view;
}

void CFileMapping::unmap()
{
    // Process memory needs no flush; forgetting the view is all that is left.
    m_view = nullptr;
}

void CFileMapping::close()
{
    if (!m_handle)
        return;
    // The view goes first, because releasing the last reference frees the bytes it points to. The
    // expired table slot stays until the name is next opened.
    unmap();
    m_handle.reset();
}

std::size_t CFileMapping::getMappedSize() const
{
    return m_handle ? m_handle->bytes.size() : 0;
}

// ---------------------------------------------------------------- lookup

void* FindSharedObject(const CString& name, bool lock)
{
    // Starts unlocked, and on return releases the mutex only if it was taken here. CImp::publish
    // already holds it and passes false.
    std::unique_lock guard(shrRegistryMutex(), std::defer_lock);
    if (lock)
        guard.lock();
    // Declared after the guard, so it is destroyed first and lets go of the block while a mutex
    // taken here is still held.
    CFileMapping mapping(kShrMappingName, 0);
    if (!mapping.open(false, 0))
        return nullptr;
    const void* view = mapping.map();
    if (!view)
        return nullptr;
    CShrCfg image;
    image.readImage(view, mapping.getMappedSize());
    return image.find(ShrCurrentProcessId(), name);
}
