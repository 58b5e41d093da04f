/*
 * Writes, looks up and removes one TypeLib entry under HKEY_CLASSES_ROOT. Registering, querying
 * and unregistering build the same path, the library key plus "\1.0", so a change to that path
 * must be made in all three. Nothing is remembered between calls: the registry holds the whole
 * state, and a failed registration leaves behind whatever it had already written.
 */
#include "KorvaneViewRegistration.h"

#include "KorvaneViewIds.h"

#include <PathRules.h>
#include <Registry.h>
#include <RegistryKey.h>

namespace {

constexpr HRESULT TYPE_E_REGISTRYACCESS = HRESULT(0x8002801Cu);

std::string s_libraryKey()
{
    return "TypeLib\\" + KvGuidToString(LIBID_KorvaneViewLib);
}

bool s_setString(const std::string& subKey, const char* name, const std::string& value)
{
    CRegistryKey key;
    // Opens the key if it exists and otherwise creates it with its missing parents, so registering
    // again overwrites the old values.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(), nullptr) != 0)
        return false;
    // The size counts the terminating null, as REG_SZ data requires: "2" is stored as 2 bytes.
    const LONG result = RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       DWORD(value.size() + 1));
    return result == 0;
}

bool s_keyExists(const std::string& subKey)
{
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.out()) != 0)
        return false;
    return true;
}

bool s_hasSubKeys(const std::string& subKey)
{
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.out()) != 0)
        return false;
    DWORD subKeys = 0;
    const LONG result =
        RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return result == 0 && subKeys > 0;
}

} // namespace

HRESULT KorvaneViewRegisterTypeLib(const std::string& modulePath)
{
    if (modulePath.empty())
        return SELFREG_E_TYPELIB;
    const std::string version = s_libraryKey() + "\\1.0";
    bool ok = s_setString(version, nullptr, "KorvaneView ActiveX Control module");
    // &= does not short-circuit, so the remaining values are still written after one fails.
    ok &= s_setString(version + "\\FLAGS", nullptr, "2"); // a control library
    ok &= s_setString(version + "\\0\\linux", nullptr, modulePath);
    ok &= s_setString(version + "\\HELPDIR", nullptr, PathRules::containingFolder(modulePath));
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT KorvaneViewUnregisterTypeLib()
{
    const std::string version = s_libraryKey() + "\\1.0";
    if (!s_keyExists(version))
        return TYPE_E_REGISTRYACCESS;
    if (RegDeleteTreeA(HKEY_CLASSES_ROOT, version.c_str()) != 0)
        return TYPE_E_REGISTRYACCESS;
    // A subkey found here, such as another version, keeps the library key. The result of this last
    // delete is not checked: S_OK speaks for version 1.0 alone.
    if (!s_hasSubKeys(s_libraryKey()))
        RegDeleteTreeA(HKEY_CLASSES_ROOT, s_libraryKey().c_str());
    return S_OK;
}

bool KorvaneViewIsTypeLibRegistered()
{
    return s_keyExists(s_libraryKey() + "\\1.0");
}
