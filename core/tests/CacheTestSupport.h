// Helpers shared by the scan cache tests: an in-memory cache file, tree
// builders, and a fixture mount table for the volume rules.
#pragma once

#include <CKVDiskCache.h>
#include <Volumes.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

// An ISerializeFile over a byte string; reads start at the beginning.
class CMemoryCacheFile : public ISerializeFile {
public:
    CMemoryCacheFile() = default;
    explicit CMemoryCacheFile(std::string bytes) : m_bytes(std::move(bytes)) {}

    // Reads may be short: with 10 bytes held and 8 already read, a request for 5 returns 2, and at
    // the end the result is 0.
    std::int64_t read(void* dest, std::size_t count) override
    {
        ++m_readCalls;
        // The subtraction is unsigned, so m_position must not exceed the length. A test that
        // shortens m_bytes has to reset the position too.
        const std::size_t part = std::min(count, m_bytes.size() - m_position);
        std::memcpy(dest, m_bytes.data() + m_position, part);
        m_position += part;
        return std::int64_t(part);
    }
    // Data goes to the end whatever the read position is, so a cache just written can be read from
    // its start without rewinding. A forced failure leaves the bytes as they were.
    bool write(const void* data, std::size_t count) override
    {
        if (m_failWrites)
            return false;
        m_bytes.append(static_cast<const char*>(data), count);
        return true;
    }
    std::optional<std::uint64_t> remainingLength() override { return m_bytes.size() - m_position; }

    std::string m_bytes;
    std::size_t m_position = 0;
    int m_readCalls = 0;
    bool m_failWrites = false;
};

// The parent takes over the node. The returned pointer is only for reaching it and must not be
// deleted.
inline CInfoNode* addFolder(CInfoNode& parent, const char* name)
{
    auto node = std::make_unique<CInfoNode>(true);
    node->m_name = name;
    node->m_attributes = CInfoNode::kPackedDirectory;
    return parent.addChild(std::move(node));
}

inline CInfoNode* addFileNode(CInfoNode& parent, const char* name, std::uint64_t size, std::uint64_t onDisk)
{
    auto node = std::make_unique<CInfoNode>(false);
    node->m_name = name;
    node->m_size = size;
    node->m_sizeOnDisk = onDisk;
    node->m_attributes = CInfoNode::kPackedArchive;
    CInfoNode* added = parent.addChild(std::move(node));
    // The file count is raised here by hand, so a test that calls addChild directly for a file has
    // to do the same.
    ++parent.m_fileCount;
    return added;
}

// The root carries its whole path as its name, while nodes below it carry only their own part.
inline std::unique_ptr<CInfoNode> makeRoot(const char* path)
{
    auto root = std::make_unique<CInfoNode>(true);
    root->m_name = path;
    root->m_attributes = CInfoNode::kPackedDirectory;
    return root;
}

// The default time is a fixed number, which keeps results independent of the clock.
inline std::unique_ptr<CCacheItem> makeItem(const char* path, std::int64_t time = 1000)
{
    return std::make_unique<CCacheItem>(makeRoot(path), time);
}

inline CCacheCalc makeCalc(const char* path)
{
    CCacheCalc calc;
    calc.m_total.m_name = path;
    return calc;
}

// A fixture mount table: "/" and the given extra mount points, each its own
// volume; installed as the process-wide table while the object lives.
class CFixtureVolumes {
public:
    explicit CFixtureVolumes(std::initializer_list<const char*> mountPoints)
    {
        class CSource : public IVolumeSource {
        public:
            std::string m_text;
            std::optional<std::string> mountInfoText() const override { return m_text; }
            std::optional<CVfsStats> statVfs(const std::string&) const override
            {
                CVfsStats stats;
                // The same figures answer for every path: 1,000 units of 4,096 bytes, half of them
                // available.
                stats.blockCount = 1000;
                stats.availBlockCount = 500;
                stats.fragmentSize = 4096;
                return stats;
            }
            std::optional<CBlockDeviceInfo> blockDevice(const std::string&) const override { return std::nullopt; }
            std::string volumeLabel(const std::string&) const override { return {}; }
        };
        auto source = std::make_shared<CSource>();
        // Mount ids count up from the root's 20 and also serve as the minor device number, which
        // makes each mount point a volume of its own. The first extra point becomes mount 21 with
        // device 8:21 and parent 20.
        int id = 20;
        source->m_text = "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        for (const char* point : mountPoints) {
            ++id;
            source->m_text += std::to_string(id) + " 20 8:" + std::to_string(id) + " / " + point +
                              " rw,relatime shared:1 - ext4 /dev/sdb" + std::to_string(id) + " rw\n";
        }
        // The text is complete before the table is built on it. The call returns the table it
        // replaces, which is kept for the destructor.
        m_previous = CVolumeTable::setDefaultTable(std::make_shared<CVolumeTable>(source));
    }
    // Nested fixtures must end in reverse order, as scopes do, or an inner table would be put back
    // after the outer one has gone.
    ~CFixtureVolumes() { CVolumeTable::setDefaultTable(m_previous); }
    // A copy would restore the previous table a second time, possibly while another fixture is
    // installed.
    CFixtureVolumes(const CFixtureVolumes&) = delete;
    CFixtureVolumes& operator=(const CFixtureVolumes&) = delete;

private:
    std::shared_ptr<CVolumeTable> m_previous;
};
