// CPendingRenames: reading the value and walking its strings.
#include "CPendingRenames.h"

#include "InstallLog.h"

#include <Registry.h>
#include <shared/OmnivellPaths.h>

#include <vector>

namespace {

constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";

void removeOneTrailingSeparator(std::string& path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// Closes the key when the check is done.
struct CKeyCloser {
    HKEY key = nullptr;
    ~CKeyCloser()
    {
        if (key)
            RegCloseKey(key);
    }
};

} // namespace

std::string CPendingRenames::normalise(std::string_view entry)
{
    if (entry.substr(0, 1) == "!")
        entry.remove_prefix(1);
    if (entry.substr(0, 4) == "\\??\\")
        entry.remove_prefix(4);
    std::string path(entry);
    removeOneTrailingSeparator(path);
    return path;
}

CPendingRenames::Verdict CPendingRenames::checkValue(std::string_view value, const std::string& folder)
{
    std::string normalFolder = folder;
    removeOneTrailingSeparator(normalFolder);
    if (normalFolder.empty())
        return Verdict::Allowed;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find('\0', start);
        if (end == std::string_view::npos)
            end = value.size(); // a last string without its NUL still counts
        const std::string_view entry = value.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue; // the destination of a delete, or the list's end
        if (IsPathPrefix(normalFolder, normalise(entry)))
            return Verdict::Refused;
    }
    return Verdict::Allowed;
}

CPendingRenames::Verdict CPendingRenames::check(const std::string& folder)
{
    install_log::write("Checking pending rename operations");
    install_log::write("Opening HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager...");
    CKeyCloser key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_READ, &key.key);
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("Reading PendingFileRenameOperations size...");
    DWORD type = 0, size = 0;
    rc = RegQueryValueExA(key.key, kPendingValue, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("OK: %d", int(size));
    install_log::write("Reading PendingFileRenameOperations...");
    std::vector<char> data(size);
    rc = RegQueryValueExA(key.key, kPendingValue, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("OK");
    install_log::write("Parsing rename operation paths...");
    const Verdict verdict = checkValue(std::string_view(data.data(), std::min<std::size_t>(size, data.size())), folder);
    install_log::write("done");
    return verdict;
}
