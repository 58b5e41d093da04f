// cache_bench N: builds a scan cache of N nodes shaped like a real drive (two
// sub-folders and fourteen files per folder, a few large files), stores it to a
// file and loads it back with a progress object (so the 1 ms pause every 1,000
// steps is included), and prints one "name value" pair per line.
#include <CKVDiskCache.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

std::unique_ptr<CInfoNode> buildTree(std::uint64_t nodeCount)
{
    auto root = std::make_unique<CInfoNode>(true);
    root->m_name = "/bench/";
    root->m_attributes = CInfoNode::kPackedDirectory;
    std::uint64_t made = 1;
    std::deque<CInfoNode*> folders{root.get()};
    std::uint64_t serial = 0;
    while (made < nodeCount && !folders.empty()) {
        CInfoNode* folder = folders.front();
        folders.pop_front();
        for (int i = 0; i < 16 && made < nodeCount; ++i, ++made, ++serial) {
            const bool isFolder = i < 2;
            auto child = std::make_unique<CInfoNode>(isFolder);
            // names of ordinary length (kept inline by the string)
            child->m_name = CString((isFolder ? "dir" : "file") + std::to_string(serial % 100000) + (isFolder ? "" : ".dat"));
            if (isFolder) {
                child->m_attributes = CInfoNode::kPackedDirectory;
                folders.push_back(child.get());
            } else {
                child->m_attributes = CInfoNode::kPackedArchive;
                child->m_size = 5'242'880 + serial * 4099 % 900'000'000;
                child->m_sizeOnDisk = (child->m_size + 4095) / 4096 * 4096;
                folder->m_size += child->m_size;
                folder->m_sizeOnDisk += child->m_sizeOnDisk;
                ++folder->m_fileCount;
            }
            child->m_parent = folder;
            folder->m_children->push_back(child.release());
        }
    }
    return root;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t nodeCount = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/cache_bench." + std::to_string(::getpid()) + ".rbf";

    std::uint64_t fileBytes = 0;
    double storeSeconds = 0;
    {
        CKVDiskCache cache;
        cache.setMinimalFileSize(5'242'880);
        cache.addItem(std::make_unique<CCacheItem>(buildTree(nodeCount), 1'700'000'000));
        _CThreadSerializeHelper progress;
        const auto start = std::chrono::steady_clock::now();
        if (!cache.storeFile(CString(path), &progress)) {
            std::fprintf(stderr, "store failed\n");
            return 1;
        }
        storeSeconds = secondsSince(start);
    }
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        fileBytes = std::uint64_t(std::ftell(f));
        std::fclose(f);
    }

    CKVDiskCache loaded;
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    _CThreadSerializeHelper progress;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = loaded.loadFile(CString(path), &progress);
    const double loadSeconds = secondsSince(start);
    const std::size_t after = mallinfo2().uordblks;
    ::unlink(path.c_str());
    if (!ok) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }

    std::printf("nodes %llu\n", static_cast<unsigned long long>(nodeCount));
    std::printf("store_seconds %.3f\n", storeSeconds);
    std::printf("load_seconds %.3f\n", loadSeconds);
    std::printf("file_bytes %llu\n", static_cast<unsigned long long>(fileBytes));
    // heap bytes held by the loaded cache per node (allocator overhead included;
    // the names here fit in the string's inline buffer, so nothing is added for them)
    if (after > before && nodeCount)
        std::printf("bytes_per_node %.1f\n", double(after - before) / double(nodeCount));
    else
        std::printf("bytes_per_node n/a\n"); // the sanitizers' allocator hides the heap from mallinfo2
    return 0;
}
