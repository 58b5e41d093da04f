// CFileSystem: folder sizes, folder walks with a script visitor, and file
// searches into a Wendiro collection. None of them follows a symbolic link or
// enters another volume: such an entry is seen, counted or listed as itself.
#include "CFileSystem.h"

#include <DirIterator.h>
#include <PathRules.h>
#include <Win32Error.h>
#include <framework/wendiro/IWendiro.h>
#include <shared/OmnivellDiagnostics.h>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace {

// Whether an entry is a folder to enter: a real folder on the same volume.
bool isFolderToEnter(const CDirEntry& entry) { return entry.isDirectory() && !entry.isReparsePoint(); }

// A failed read that brings no error code is reported as ERROR_GEN_FAILURE, since code 0 would
// mean success in Win32 terms.
HRESULT readFolder(const std::string& folder, std::vector<CDirEntry>& entries)
{
    std::uint32_t error = 0;
    if (!CDirReader::readAll(folder, entries, &error))
        return ReportWin32Error(error ? error : ERROR_GEN_FAILURE);
    return S_OK;
}

// The sizes of entries that are not folders are added up depth first. An unreadable subfolder adds
// 0 without stopping the sum, so the total can be lower than the real one. A file with two names
// in the tree is counted for each name.
std::uint64_t folderSize(const std::string& folder)
{
    std::vector<CDirEntry> entries;
    if (!CDirReader::readAll(folder, entries, nullptr))
        return 0; // a folder that cannot be read counts 0
    std::uint64_t total = 0;
    for (const CDirEntry& entry : entries) {
        // A folder's own entry size is left out, and one that must not be entered adds nothing at
        // all.
        if (entry.isDirectory()) {
            if (isFolderToEnter(entry))
                total += folderSize(PathRules::joinPath(folder, entry.name));
            continue;
        }
        total += entry.sizeBytes; // a link counts as itself: 0
    }
    return total;
}

// An entry is visited before its content, and the starting folder itself is not visited. The
// entries of a folder are read in full before the first call, so files that the visitor creates or
// deletes there do not change the running list. A subfolder is read only after its own visit.
HRESULT traverse(const std::string& folder, IDispatch* visit)
{
    std::vector<CDirEntry> entries;
    HRESULT hr = readFolder(folder, entries);
    if (FAILED(hr))
        return hr;
    for (const CDirEntry& entry : entries) {
        const std::string path = PathRules::joinPath(folder, entry.name);
        CComVariant argument(path.c_str()), result;
        DISPPARAMS params{&argument, nullptr, 1, 0};
        // A failing visitor ends the whole walk: its HRESULT is returned through each level of the
        // recursion to the caller of TraverseFolder.
        hr = visit->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
        // For an entry that cannot be entered, the visitor's answer has no meaning and is not
        // looked at.
        if (!isFolderToEnter(entry))
            continue;
        // a visitor answers true to skip a folder; nothing, false or 0 enters it
        bool isSkipped = true;
        if (result.vt == VT_EMPTY) {
            isSkipped = false;
        } else {
            CComVariant asBool;
            // isSkipped starts as true, so an answer that cannot be converted to a Boolean skips
            // the folder. A number such as 5 converts to true and skips it too.
            if (SUCCEEDED(VariantChangeType(&asBool, &result, 0, VT_BOOL)))
                isSkipped = asBool.boolVal != VARIANT_FALSE;
        }
        if (isSkipped)
            continue;
        hr = traverse(path, visit);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Only A to Z are folded, so the bytes of non-ASCII UTF-8 letters must match exactly, whatever the
// locale is.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The Windows wildcards: "*" any run, "?" one character; "*.*" every name.
bool matchesMask(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    // star remembers the last "*" and resume the place in the name where its run ends. On a
    // mismatch the run grows by one and matching restarts after the star. For "*.txt" and
    // "a.b.txt", resume goes from 0 to 3, where ".txt" fits to the end. Going back to the last
    // star is enough, so no recursion is needed.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match an empty
    // run: "a*" accepts "a", but "a?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

HRESULT CFileSystem::GetFolderSize(BSTR path, VARIANT* bytes) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !bytes)
            return E_POINTER;
        VariantInit(bytes);
        const std::string folder = KvBstrToUtf8(path);
        struct stat info {};
        // lstat looks at a link itself, so a path that names a symbolic link to a folder is
        // refused like a file.
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return ReportWin32Error(ERROR_DIRECTORY);
        // The size is handed out as a double, which holds whole byte counts exactly up to 2 to the
        // power 53.
        bytes->vt = VT_R8;
        bytes->dblVal = double(folderSize(folder));
        return S_OK;
    });
}

HRESULT CFileSystem::TraverseFolder(BSTR path, IDispatch* visit) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!path || !visit)
            return E_POINTER;
        return traverse(KvBstrToUtf8(path), visit);
    });
}

// The search covers one folder and not its subfolders. The collection receives bare names, so the
// caller has to join them with the folder. No match is a success with an empty collection.
HRESULT CFileSystem::FindFiles(BSTR mask, VARIANT_BOOL omitFolders, IDispatch** found) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!mask || !found)
            return E_POINTER;
        *found = nullptr;
        CComPtr<IDispatch> made;
        const CComBSTR module(u"Wendiro"), object(u"Omnivell.Collection");
        if (FAILED(m_loader->CreateObject(module, object, &made)) || !made)
            return E_FAIL;
        CComQIPtr<IWendiroCollection> collection(made.p);
        if (!collection)
            return E_FAIL;

        const std::string text = KvBstrToUtf8(mask);
        const std::string last = PathRules::lastComponent(text);
        std::string folder, pattern;
        if (last.find_first_of("*?") == std::string::npos) {
            folder = text; // the mask names a folder: its whole content
            pattern = "*.*";
        } else {
            folder = PathRules::containingFolder(text);
            if (folder.empty())
                folder = ".";
            pattern = last;
        }
        std::vector<CDirEntry> entries;
        std::uint32_t error = 0;
        // What is missing here is the folder to search, so "file not found" is turned into "path
        // not found".
        if (!CDirReader::readAll(folder, entries, &error))
            return ReportWin32Error(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
        for (const CDirEntry& entry : entries) {
            if (omitFolders != VARIANT_FALSE && entry.isDirectory())
                continue;
            if (!matchesMask(pattern, entry.name))
                continue;
            const HRESULT hr = collection->Add(CComVariant(entry.name.c_str()));
            if (FAILED(hr))
                return hr;
        }
        // CopyTo gives the caller a reference of its own to release. On the earlier returns made
        // drops the collection, so a half-filled one is never handed out.
        return made.CopyTo(found);
    });
}
