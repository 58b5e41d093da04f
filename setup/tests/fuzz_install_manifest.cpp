// Fuzz entry point of a previous installation's manifest.
#include <orsolo/CProductFolder.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CProductFolder::parseManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
