// Fuzz entry point of .trashinfo files, which any program of the user may write
// into the Trash: the reader, and the round trip of what it reads.
#include <shell/Trash.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto info = KvParseTrashInfo(text);
    if (!info)
        return 0;
    if (info->path.empty() || info->path.find('\0') != std::string::npos)
        std::abort();
    // what was read writes out as an info file that reads back the same
    const auto again = KvParseTrashInfo(KvTrashInfoText(info->path, "2024-01-01T00:00:00"));
    if (!again || again->path != info->path)
        std::abort();
    return 0;
}
