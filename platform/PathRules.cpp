// PathRules: text rules for "/"-separated, byte-exact paths.
#include "PathRules.h"

#include <vector>

namespace PathRules {

bool hasTrailingSeparator(std::string_view path)
{
    return !path.empty() && path.back() == kSeparator;
}

void addTrailingSeparator(std::string& path)
{
    if (!path.empty() && path.back() != kSeparator)
        path.push_back(kSeparator);
}

void removeTrailingSeparator(std::string& path)
{
    // The size test is what keeps "/" whole.
    if (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
}

std::string parentPath(std::string_view path)
{
    // For "/" this leaves an empty text, so the search below finds nothing and the root has no
    // parent.
    if (hasTrailingSeparator(path))
        path.remove_suffix(1);
    const auto pos = path.rfind(kSeparator);
    if (pos == std::string_view::npos)
        return {};
    return std::string(path.substr(0, pos + 1));
}

std::string folderOfPath(std::string_view path)
{
    if (hasTrailingSeparator(path))
        return std::string(path);
    const auto pos = path.rfind(kSeparator);
    if (pos == std::string_view::npos)
        return {};
    return std::string(path.substr(0, pos + 1));
}

std::string containingFolder(std::string_view path)
{
    const auto pos = path.rfind(kSeparator);
    if (pos == std::string_view::npos)
        return {};
    // With the only separator at 0, as in "/a", the cut would give an empty path, so the root is
    // named outright.
    return pos == 0 ? std::string(1, kSeparator) : std::string(path.substr(0, pos));
}

std::string lastComponent(std::string_view path)
{
    // Without this case the separator would be stripped below and the root would have an empty
    // name.
    if (path == "/")
        return std::string(path);
    if (hasTrailingSeparator(path))
        path.remove_suffix(1);
    const auto pos = path.rfind(kSeparator);
    if (pos == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(pos + 1));
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    if (name.empty())
        return std::string(folder);
    std::string result;
    result.reserve(folder.size() + 1 + name.size()); // one allocation: it joins every file of a cache answer
    result.append(folder);
    // "/a/" with "/b" loses one separator and "/a" with "b" gains one. When just one side has it,
    // both parts are appended as they are.
    if (result.back() == kSeparator && name.front() == kSeparator)
        name.remove_prefix(1);
    else if (result.back() != kSeparator && name.front() != kSeparator)
        result.push_back(kSeparator);
    result.append(name);
    return result;
}

bool isSubPath(std::string_view folder, std::string_view path)
{
    if (path.size() < folder.size())
        return false;
    // An empty folder gets no separator and stays empty, so it is a prefix of every path and the
    // answer is true.
    std::string folderSlash(folder);
    std::string pathSlash(path);
    addTrailingSeparator(folderSlash);
    addTrailingSeparator(pathSlash);
    // The added separators stop matches inside a name: "/data/" differs from "/database/" at the
    // sixth character.
    return pathSlash.compare(0, folderSlash.size(), folderSlash) == 0;
}

std::optional<std::string> lexicallyNormal(std::string_view path)
{
    if (path.empty() || path.front() != kSeparator || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The parts are views into path, so nothing is copied until the result is put together.
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const auto next = path.find(kSeparator, pos);
        const auto end = next == std::string_view::npos ? path.size() : next;
        const auto part = path.substr(pos, end - pos);
        // At the root there is nothing to take back, so "/../a" becomes "/a".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        // After the last part this lies past the end, which finishes the loop.
        pos = end + 1;
    }
    std::string result;
    for (const auto part : parts) {
        result.push_back(kSeparator);
        result.append(part);
    }
    // a trailing "." or ".." names a folder, so it keeps the folder's "/"
    const bool endsAsFolder = path.back() == kSeparator || path.ends_with("/.") || path.ends_with("/..");
    // "/a//b/../c/." leaves the parts a and c and gives "/a/c/"; "/a/.." leaves none and gives
    // "/".
    if (result.empty() || endsAsFolder)
        result.push_back(kSeparator);
    return result;
}

} // namespace PathRules
