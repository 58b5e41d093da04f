// CObjectLoader: finds a framework module by name in the loader's own folder,
// loads it and asks its `OmnivellGetObject` export for an object. Keeps no
// state; loaded modules stay in the process. User-interface thread.
//
// Scripts can reach the loader, so a module name may only name a file inside
// the loader's folder: names that are empty, absolute, hold a NUL or a ".."
// component are refused, "/" and "\" both separate, and the real path of the
// file found must lie below the loader's real folder (a link leading out is
// refused). ".dll" and ".ocx" name the same ".so"; dlopen sees only the
// resolved absolute path. Every refusal answers E_INVALIDARG, like a missing file.
#include "IObjectLoader.h"

#include <KnownFolders.h>
#include <TextConv.h>
#include <shared/OmnivellObjectFactory.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The module's file below folder, by the loader's naming rules; nullopt when
// the name is refused or no file is there.
std::optional<std::string> s_resolveModule(const std::string& folder, std::u16string_view module)
{
    if (module.empty() || module.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    const std::string name = utf16ToUtf8(module);
    if (name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    for (char c : name + "/") {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    if (parts.empty())
        return std::nullopt;

    std::string& last = parts.back();
    const std::size_t dot = last.rfind('.');
    std::string stem = dot == std::string::npos ? last : last.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : lowerAscii(last.substr(dot));
    std::vector<std::string> candidates;
    if (extension.empty() || extension == ".dll" || extension == ".ocx")
        candidates.push_back(stem + ".so"); // the ".dll" and ".ocx" of the module's name
    else {
        candidates.push_back(last);         // the name as given
        candidates.push_back(stem + ".so"); // its ".ocx" replacement
    }

    std::string base = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        base += "/" + parts[i];
    for (const std::string& file : candidates) {
        const std::string path = base + "/" + file;
        if (!isRegularFile(path))
            continue;
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return std::nullopt;
        const std::string real(resolved);
        if (real.size() <= folder.size() + 1 || real.compare(0, folder.size(), folder) != 0 ||
            real[folder.size()] != '/')
            return std::nullopt; // a link out of the loader's folder
        return real;
    }
    return std::nullopt;
}

} // namespace

class CObjectLoader : public CComObjectRoot,
                      public CComCoClass<CObjectLoader, &CLSID_ObjectLoader>,
                      public IDispatchImpl<IObjectLoader> {
public:
    KV_DECLARE_REGISTRY("Korvane.ObjectLoader.1", "Korvane.ObjectLoader", "ObjectLoader Class")

    BEGIN_COM_MAP(CObjectLoader)
    COM_INTERFACE_ENTRY(IObjectLoader)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT CreateObject(BSTR sModule, BSTR sObject, IDispatch** objectInstance) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!objectInstance)
                return E_POINTER;
            *objectInstance = nullptr;
            if (!sObject)
                return E_INVALIDARG;
            // the loader's own folder, resolved, so the containment test compares real paths
            const std::string folder = libraryFolderOf(reinterpret_cast<const void*>(&s_resolveModule));
            if (folder.empty())
                return E_INVALIDARG;
            const std::optional<std::string> path = s_resolveModule(folder, KvBstrView(sModule));
            if (!path)
                return E_INVALIDARG;
            void* module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL); // never closed: its objects may live on
            if (!module)
                return E_INVALIDARG;
            const auto getObject = reinterpret_cast<OmnivellGetObjectFn>(::dlsym(module, "OmnivellGetObject"));
            if (!getObject)
                return E_FAIL;
            return getObject(sObject, objectInstance);
        });
    }
};

KV_COM_SERVER_WITH_APPID(&APPID_KVObjectLoader, "KVObjectLoader", CObjectLoader)
