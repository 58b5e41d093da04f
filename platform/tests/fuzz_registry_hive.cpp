// Fuzz entry point of the registry hive files: the bytes become both hive
// files, and every key and value of HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// the merged HKEY_CLASSES_ROOT is listed and read; then one value is written
// and must read back.
#include <Registry.h>
#include <Win32Error.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDepth = 16;
constexpr DWORD kMaxEntries = 64; // per key: more of the same shows nothing new

void walk(HKEY key, int depth)
{
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                         &maxValue, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < values && i < kMaxEntries; ++i) {
        std::vector<char> name(maxValueName + 1);
        DWORD nameSize = DWORD(name.size());
        DWORD type = 0, dataSize = 0;
        if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            continue;
        std::vector<BYTE> data(dataSize + 1);
        DWORD size = dataSize;
        RegQueryValueExA(key, name.data(), nullptr, &type, data.data(), &size);
        DWORD tooSmall = dataSize / 2;
        RegQueryValueExA(key, name.data(), nullptr, &type, data.data(), &tooSmall);
    }
    if (depth >= kMaxDepth)
        return;
    for (DWORD i = 0; i < subKeys && i < kMaxEntries; ++i) {
        std::vector<char> name(maxSubKey + 1);
        DWORD nameSize = DWORD(name.size());
        if (RegEnumKeyExA(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        HKEY child = nullptr;
        if (RegOpenKeyExA(key, name.data(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            walk(child, depth + 1);
            RegCloseKey(child);
        }
    }
}

void writeHive(const std::string& folder, const char* file, const std::uint8_t* data, std::size_t size)
{
    ScratchFolder::writeFile(folder + "/" + file, std::string(reinterpret_cast<const char*>(data), size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // two folders in turn: the hives' caches never mistake a new input for the last one
    static int s_turn = 0;
    const std::string folder = KvFuzzScratch() + "/registry" + std::to_string(s_turn++ % 2);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeHive(folder, "HKEY_CURRENT_USER.xml", data, size);
    writeHive(folder, "HKEY_LOCAL_MACHINE.xml", data, size);
    ::setenv("KORVANE_REGISTRY_DIR", folder.c_str(), 1);

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        walk(root, 0);

    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const char text[] = "written";
        if (RegSetValueExA(key, "value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text) ==
            ERROR_SUCCESS) {
            char back[sizeof text] = {};
            DWORD backSize = sizeof back;
            if (RegQueryValueExA(key, "value", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &backSize) !=
                    ERROR_SUCCESS ||
                std::string(back) != text)
                std::abort(); // a write that answered success must be read back
        }
        RegCloseKey(key);
    }
    return 0;
}
