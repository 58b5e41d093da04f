// Fuzz entry point of the pending-rename value read from the machine hive:
// the raw bytes, checked against two install folders.
#include <orsolo/CPendingRenames.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    CPendingRenames::checkValue(value, "/opt/korvane");
    CPendingRenames::checkValue(value, "/");
    return 0;
}
