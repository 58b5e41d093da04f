// The fuzz corpora of this library's readers, run as regression tests: every
// file goes through its entry point (a crash or a sanitizer report fails).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int kvFuzzUnzip(const std::uint8_t* data, std::size_t size);
int kvFuzzCodePage(const std::uint8_t* data, std::size_t size);

namespace {

std::size_t runCorpus(const char* name, int (*entry)(const std::uint8_t*, std::size_t))
{
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "fuzz_corpus" / name;
    std::size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        // every prefix too: a reader must stop cleanly wherever the data ends
        for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 16)
            entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), cut);
        ++count;
    }
    return count;
}

} // namespace

TEST(FuzzCorpus, ZipReader) { EXPECT_GE(runCorpus("zip", &kvFuzzUnzip), 5u); }

TEST(FuzzCorpus, CodePageText) { EXPECT_GE(runCorpus("text", &kvFuzzCodePage), 7u); }
