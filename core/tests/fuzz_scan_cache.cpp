// Fuzz entry point of the scan cache file reader: any bytes load or are
// refused without harm, and what loads stores back into a file that loads to
// the same bytes again.
#include <CKVDiskCache.h>
#include <CSerializeHelper.h>

#include <fuzz/FuzzSupport.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class CBytesFile : public ISerializeFile {
public:
    explicit CBytesFile(std::string bytes = {}) : m_bytes(std::move(bytes)) {}
    std::int64_t read(void* dest, std::size_t count) override
    {
        const std::size_t part = std::min(count, m_bytes.size() - m_position);
        std::memcpy(dest, m_bytes.data() + m_position, part);
        m_position += part;
        return std::int64_t(part);
    }
    bool write(const void* data, std::size_t count) override
    {
        m_bytes.append(static_cast<const char*>(data), count);
        return true;
    }
    std::optional<std::uint64_t> remainingLength() override { return m_bytes.size() - m_position; }

    std::string m_bytes;

private:
    std::size_t m_position = 0;
};

std::string storeOf(CKVDiskCache& cache)
{
    CBytesFile file;
    if (!cache.serialize(&file, true, nullptr))
        std::abort(); // a loaded cache must always store
    return file.m_bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    CKVDiskCache cache;
    CBytesFile file(std::string(reinterpret_cast<const char*>(data), size));
    _CThreadSerializeHelper progress;
    if (!cache.serialize(&file, false, &progress))
        return 0;
    const std::string stored = storeOf(cache);
    CKVDiskCache again;
    CBytesFile reread(stored);
    if (!again.serialize(&reread, false, nullptr) || storeOf(again) != stored)
        std::abort(); // what the cache writes it must read back unchanged
    return 0;
}
