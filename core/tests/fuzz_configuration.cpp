// Fuzz entry point of "cfg.xml" as the configuration reads it: any text loads
// into the settings without harm, and what the settings then store loads to
// the same text again.
#include <CConfiguration.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    CConfiguration cfg;
    cfg.loadConfiguration(CString(std::string(reinterpret_cast<const char*>(data), size)));
    CString stored;
    cfg.saveConfiguration(stored);
    CConfiguration again;
    again.loadConfiguration(stored);
    CString restored;
    again.saveConfiguration(restored);
    if (restored != stored)
        std::abort(); // a setting that does not survive its own file
    return 0;
}
