// Fuzz entry point of the installer host's variables file.
#include <host/CInstallerVariables.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInstallerVariables variables;
    CInstallerVariables::ParseError error;
    if (variables.merge(std::string_view(reinterpret_cast<const char*>(data), size), &error))
        variables.get("<DlgTitle>");
    return 0;
}
