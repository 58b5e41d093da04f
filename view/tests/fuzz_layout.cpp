// Fuzz entry of the layout reader: any bytes as layout text (a layout file or
// the configuration's stored layout) parse or are refused, never crash.
#include <CDockLayout.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString text(reinterpret_cast<const char*>(data), int(size));
    CDockLayout::CParsed parsed;
    if (CDockLayout::parse(text, {3, 4, 5, 6}, parsed)) {
        for (const CDockLayout::CPaneRecord& pane : parsed.panes)
            if (pane.id < 3 || pane.id > 6 || pane.tabGroup < -1)
                __builtin_trap(); // only known panes and valid groups come out
    }
    return 0;
}
