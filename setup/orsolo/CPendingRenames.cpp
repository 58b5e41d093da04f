// CPendingRenames: reading the value and walking its strings.
#include "CPendingRenames.h"

#include <RegistryKey.h>
#include <common/InstallLog.h>
#include <common/PendingRenameValue.h>

#include <Registry.h>
#include <shared/OmnivellPaths.h>

#include <vector>

namespace {

// Decides whether an install folder may be used by comparing it with the paths in the pending file
// operations. check fetches the raw value from the registry in two queries, size first and then
// data, and hands the bytes to checkValue, which needs no registry.
void removeOneTrailingSeparator(std::string& path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

} // namespace

CPendingRenames::Verdict CPendingRenames::checkValue(std::string_view value, const std::string& folder)
{
    std::string normalFolder = folder;
    removeOneTrailingSeparator(normalFolder);
    // No folder means nothing to compare, so it is allowed.
    if (normalFolder.empty())
        return Verdict::Allowed;
    for (const std::string_view entry : pending_renames::strings(value)) {
        if (entry.empty())
            continue; // the target of a delete, or padding
        // The folder must be the prefix, not the entry: for "/opt/kv", a pending "/opt/kv/a.so"
        // refuses, while "/opt/kv2/a.so" does not.
        if (IsPathPrefix(normalFolder, pending_renames::normalise(entry)))
            return Verdict::Refused;
    }
    return Verdict::Allowed;
}

CPendingRenames::Verdict CPendingRenames::check(const std::string& folder)
{
    install_log::write("Checking pending rename operations");
    install_log::write("Opening HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager...");
    CRegistryKey key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, pending_renames::kSessionManagerKey, 0, KEY_READ, key.out());
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("Reading PendingFileRenameOperations size...");
    DWORD type = 0, size = 0;
    // A null buffer asks for the size alone.
    rc = RegQueryValueExA(key.get(), pending_renames::kValueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("OK: %d", int(size));
    install_log::write("Reading PendingFileRenameOperations...");
    std::vector<char> data(size);
    rc = RegQueryValueExA(key.get(), pending_renames::kValueName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                          &size);
    // A value that grew since the size query no longer fits; that fails here and allows the
    // folder.
    if (rc != ERROR_SUCCESS) {
        install_log::writeFailure(DWORD(rc));
        return Verdict::Allowed;
    }
    install_log::write("OK");
    install_log::write("Parsing rename operation paths...");
    // The second query rewrote size, so a value that shrank is read at its new length; the minimum
    // keeps the view inside the buffer.
    const Verdict verdict = checkValue(std::string_view(data.data(), std::min<std::size_t>(size, data.size())), folder);
    install_log::write("done");
    return verdict;
}
