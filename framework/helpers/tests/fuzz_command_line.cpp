// Fuzz entry point of the parameter texts scripts hand to Execute/ExecuteEx:
// any bytes are split by the Windows rules, both as arguments and as a whole
// command line. No argument may hold a byte the text did not have, and quotes
// or blanks never make more arguments than the text has characters.
#include <framework/helpers/CommandLine.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& args : {KvSplitWindowsArguments(text), KvSplitWindowsCommandLine(text)}) {
        if (args.size() > text.size() + 1)
            std::abort();
        std::size_t total = 0;
        for (const std::string& arg : args) {
            total += arg.size();
            for (const char c : arg)
                if (text.find(c) == std::string_view::npos)
                    std::abort();
        }
        if (total > text.size())
            std::abort();
    }
    return 0;
}
