// Registry: the Win32 registry functions over file-backed hives (XML files):
// HKEY_CURRENT_USER in $XDG_CONFIG_HOME/Velmora/Registry, HKEY_LOCAL_MACHINE
// in <program folder>/Registry, both in $KORVANE_REGISTRY_DIR when it is set.
// HKEY_CLASSES_ROOT is HKCU\Software\Classes laid over HKLM\Software\Classes:
// reads take a value from the per-user key first, enumerations list both
// (per-user first, names once); writes go to the machine hive when it is
// writable, else to the per-user one; deletes remove from every hive that
// holds the item and may be written. Names are case-insensitive and keep
// their case; "\" separates key names. Any thread. Functions answer Win32
// error codes and leave the last error alone, as on Windows.
// Where Windows leaves room: string data is stored up to its first NUL and
// handed out NUL-terminated; a REG_MULTI_SZ keeps empty strings (each string
// ends with a NUL, the list with one more: an empty list is a single NUL);
// REG_DWORD and REG_QWORD data must have exactly 4 and 8 bytes; text that
// XML cannot carry (invalid UTF-8, control characters) is refused with
// ERROR_NO_UNICODE_TRANSLATION; the last-write time of a key is that of its
// hive file.
#pragma once

#include "FileTime.h"
#include "KvExport.h"
#include "Win32Error.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// A missing key: ERROR_FILE_NOT_FOUND. A handle whose key was deleted since: ERROR_KEY_DELETED.
KV_EXPORT LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Creates the missing keys of the path; `security` is not used (pass null).
KV_EXPORT LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                               REGSAM desired, const void* security, PHKEY result, LPDWORD disposition);
KV_EXPORT LONG RegCloseKey(HKEY key);

// data null: only type and size. A buffer that is too small: ERROR_MORE_DATA and the size needed.
KV_EXPORT LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
KV_EXPORT LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
KV_EXPORT LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED otherwise); an empty subKey names `key` itself.
KV_EXPORT LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the key with everything below it; subKey null: what is below `key`, keeping the key.
KV_EXPORT LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);

// nameSize: in, the buffer size with room for the NUL; out, the name's length.
// The index runs past the end: ERROR_NO_MORE_ITEMS.
KV_EXPORT LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classSize, FILETIME* lastWriteTime);
KV_EXPORT LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize);
KV_EXPORT LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                                LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                                FILETIME* lastWriteTime);

// Whether HKEY_CLASSES_ROOT writes reach the machine hive (else the per-user classes).
KV_EXPORT bool registryMachineHiveWritable();
// The machine hive's file for the environment as it is now (empty when the
// program folder is unknown); it is replaced by renaming a new file into place.
KV_EXPORT std::string registryMachineHiveFile();

// Told once when changes cannot be written to a hive (the
// hive is damaged, its file or folder read-only, its disk full), and again only
// after a write went through: the hive's file and the Win32 code. The file is
// left as it is; the write answers the
// error. Runs on the writing thread, no hive locked. The standard handler
// logs and shows a message box (logged only off the user-interface thread);
// an empty handler restores it. Answers the previous handler (empty: standard).
using KvRegistryProblemHandler = std::function<void(const std::string& hivePath, DWORD error)>;
KV_EXPORT KvRegistryProblemHandler KvSetRegistryProblemHandler(KvRegistryProblemHandler handler);
