// PendingRenameValue: splitting the value into strings and pairs, and back.
#include "PendingRenameValue.h"

namespace pending_renames {

// Cuts the bytes of a deferred-operations value into pairs and joins pairs into such bytes again.
// The pieces from strings are taken two at a time by operations, and both return views, so the
// caller's bytes must outlive the result.
std::vector<std::string_view> strings(std::string_view value)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find('\0', start);
        if (end == std::string_view::npos)
            end = value.size(); // a last string without its NUL still counts
        result.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::vector<Operation> operations(std::string_view value)
{
    const std::vector<std::string_view> all = strings(value);
    std::vector<Operation> result;
    for (std::size_t i = 0; i < all.size(); i += 2) {
        const Operation operation{all[i], i + 1 < all.size() ? all[i + 1] : std::string_view()};
        // The strings "a", "", "b" give two deletes: a with its empty target, then b at i = 2,
        // where no fourth string is left.
        if (operation.source.empty() && operation.target.empty())
            continue; // padding
        result.push_back(operation);
    }
    return result;
}

std::string valueOf(const std::vector<Operation>& operations)
{
    std::string value;
    for (const Operation& operation : operations) {
        value += operation.source;
        value += '\0';
        value += operation.target;
        value += '\0';
    }
    // For no pairs this NUL is the whole result, which operations reads back as one padding
    // string.
    value += '\0';
    return value;
}

std::string normalise(std::string_view entry)
{
    if (entry.substr(0, 1) == "!")
        entry.remove_prefix(1);
    if (entry.substr(0, 4) == "\\??\\")
        entry.remove_prefix(4);
    std::string path(entry);
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isReplaceAllowed(std::string_view target) { return target.substr(0, 1) == "!"; }

} // namespace pending_renames
