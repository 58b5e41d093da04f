// Fuzz entry point of the pending-rename value read from the machine hive:
// the raw bytes, checked against two install folders, and taken as the pairs
// the host carries out, whose value written back must read as the same pairs.
#include <common/PendingRenameValue.h>
#include <orsolo/CPendingRenames.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    CPendingRenames::checkValue(value, "/opt/korvane");
    CPendingRenames::checkValue(value, "/");
    const std::vector<pending_renames::Operation> operations = pending_renames::operations(value);
    for (const pending_renames::Operation& operation : operations) {
        pending_renames::normalise(operation.source);
        pending_renames::normalise(operation.target);
    }
    const std::string rewritten = pending_renames::valueOf(operations);
    if (pending_renames::operations(rewritten) != operations)
        std::abort(); // a kept pair must not change, move or turn into a delete when the value is rewritten
    return 0;
}
