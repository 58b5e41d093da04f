// Fuzz entry point of the ZIP reader: any bytes as an archive, walked and
// extracted into a folder of the fuzzing sandbox that is removed afterwards.
#include <framework/helpers/CUnzipper.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string folder = KvFuzzScratch() + "/tmp/unzip-XXXXXX";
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
