// load_scaling_bench: how loading grows with the number of items, for the
// cases that once grew quadratically: the current filter's items and the
// custom filters of "cfg.xml", and a registry key with many sub-keys
// enumerated through one open handle. Prints "name value" lines: the time per
// size and the ratio of the largest to the smallest (16 for linear growth).
#include "CConfiguration.h"
#include "CFilterContainer.h"
#include "CFilterManager.h"
#include "CPredefinedFilter.h"

#include <Registry.h>
#include <RegistryKey.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kSizes[] = {2000, 4000, 8000, 16000, 32000};

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A configuration whose current filter holds items extensions.
CString filterItemsXml(std::size_t items)
{
    CPredefinedFilter filter(CPredefinedFilter::kCustom);
    filter.setName("many");
    for (std::size_t i = 0; i < items; ++i)
        filter.addFilter(CString("e" + std::to_string(i)));
    CFilterManager manager;
    manager.setCurrentFilter(filter);
    CConfiguration cfg;
    cfg.setFiltersManager(manager);
    CString xml;
    cfg.saveConfiguration(xml);
    return xml;
}

// A configuration with count custom filters of two extensions each.
CString customFiltersXml(std::size_t count)
{
    CFilterContainer filters;
    for (std::size_t i = 0; i < count; ++i) {
        CFilter filter;
        filter.setName(CString("custom" + std::to_string(i)));
        filter.addFilter(CString("a" + std::to_string(i)));
        filter.addFilter(CString("b" + std::to_string(i)));
        filters.addFilter(filter);
    }
    CFilterManager manager;
    manager.setCustomFilters(filters);
    CConfiguration cfg;
    cfg.setFiltersManager(manager);
    CString xml;
    cfg.saveConfiguration(xml);
    return xml;
}

// A per-user hive whose Software\Classes\CLSID holds count sub-keys, written
// as a file at once (creating them one by one would rewrite the file each time).
void writeClassesHive(const std::string& folder, std::size_t count)
{
    std::ofstream out(folder + "/HKEY_CURRENT_USER.xml", std::ios::trunc);
    out << "<hive name=\"HKEY_CURRENT_USER\"><key name=\"Software\"><key name=\"Classes\"><key name=\"CLSID\">";
    for (std::size_t i = 0; i < count; ++i) {
        char guid[64];
        std::snprintf(guid, sizeof guid, "{%08zX-0000-4000-8000-000000000000}", i);
        out << "<key name=\"" << guid << "\"><key name=\"InprocServer32\"><value name=\"\" type=\"REG_SZ\" data=\"/x.so\"/></key></key>";
    }
    out << "</key></key></key></hive>";
}

void report(const char* name, const std::vector<double>& seconds)
{
    for (std::size_t i = 0; i < seconds.size(); ++i)
        std::printf("%s_%zu_ms %.2f\n", name, kSizes[i], seconds[i] * 1000.0);
    std::printf("%s_ratio_%zu_to_%zu %.1f\n", name, kSizes[std::size(kSizes) - 1], kSizes[0],
                seconds.front() > 0 ? seconds.back() / seconds.front() : 0.0);
}

} // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/load_scaling_bench.XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("KORVANE_REGISTRY_DIR", folder.c_str(), 1);
    int status = 0;

    std::vector<double> items, customs, subKeys;
    for (const std::size_t n : kSizes) {
        const CString itemsXml = filterItemsXml(n);
        CConfiguration loadedItems;
        items.push_back(secondsOf([&] { loadedItems.loadConfiguration(itemsXml); }));
        if (loadedItems.getCurrentFilter().size() != n) {
            std::fprintf(stderr, "filter items: %u loaded, %zu expected\n", loadedItems.getCurrentFilter().size(), n);
            status = 1;
        }

        const CString customXml = customFiltersXml(n);
        CConfiguration loadedCustoms;
        customs.push_back(secondsOf([&] { loadedCustoms.loadConfiguration(customXml); }));
        if (loadedCustoms.getFiltersManager().getCustomFilters().getNumFilters() != n) {
            std::fprintf(stderr, "custom filters: %u loaded, %zu expected\n",
                         loadedCustoms.getFiltersManager().getCustomFilters().getNumFilters(), n);
            status = 1;
        }

        writeClassesHive(folder, n);
        std::size_t seen = 0;
        subKeys.push_back(secondsOf([&] {
            CRegistryKey clsid;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, clsid.out()) != 0)
                return;
            char name[64];
            for (DWORD i = 0;; ++i) {
                DWORD size = sizeof name;
                if (RegEnumKeyExA(clsid.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0)
                    break;
                ++seen;
            }
        }));
        if (seen != n) {
            std::fprintf(stderr, "registry: %zu sub-keys enumerated, %zu expected\n", seen, n);
            status = 1;
        }
    }
    report("cfg_filter_items", items);
    report("cfg_custom_filters", customs);
    report("registry_subkey_enum", subKeys);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
