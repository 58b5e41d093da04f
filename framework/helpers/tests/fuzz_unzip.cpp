// Fuzz entry for the ZIP reader: any bytes as an archive, walked and extracted
// into a scratch folder that is removed afterwards. Built into the tests (the
// corpus in fuzz_corpus/zip runs as a regression test); with
// KV_FUZZ_STANDALONE it is a libFuzzer target of its own.
#include <CUnzipper.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int kvFuzzUnzip(const std::uint8_t* data, std::size_t size)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvfuzz-unzip-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 0;
    const std::string archive = folder + "/input.zip";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        CUnzipper zip(archive);
        UnzipEntryInfo info;
        for (bool more = zip.FirstEntry(); more; more = zip.NextEntry())
            zip.GetEntryInfo(info);
        zip.ExtractTo(folder + "/out");
        CUnzipper flat;
        flat.ExtractAll(archive, folder + "/flat", true);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

#ifdef KV_FUZZ_STANDALONE
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return kvFuzzUnzip(data, size); }
#endif
