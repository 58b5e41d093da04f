// IKVConfigWrapper: the configuration wrapper's interface and identities.
// Dialog scripts create "KVConfigWrapLib.KVConfigWrapper", load a "cfg.xml"
// into its own configuration, read and change settings and filters, and save
// the file again. Apartment-threaded: the script engine's thread.
#pragma once

#include <com/Com.h>

// Every setting is reached in two ways: a script gives a member name, which the dispatch table at
// the end resolves to a number and a method, while C++ callers use the virtual methods directly.
// Each method reports success or refusal as an HRESULT and hands its answers back through pointer
// parameters. Setters and getters work on the configuration the object holds. The load and save
// methods replace or emit it as a whole, as text or as a file.
inline constexpr CLSID CLSID_KVConfigWrapper = KvGuid("{90E364D4-E7A4-4870-880F-639EB24DDB57}");
inline constexpr GUID LIBID_KVConfigWrapLib = KvGuid("{BBCA2EB2-6C30-4569-A38E-6CDF2BEEBD0C}");
inline constexpr GUID APPID_KVConfigWrapLib = KvGuid("{FD02C6C6-7021-4633-A93D-869EE93DA814}");

// The enumerations scripts see (kept apart from the core's names).
namespace KVConfigWrapLib {
// A number outside 0 to 2 is not refused: the tests pass 7, get S_OK and then read back
// CC_CLEAR_OFF.
enum ECacheClearOpt : LONG { CC_CLEAR_OFF = 0, CC_CLEAR_ON_EXIT = 1, CC_CLEAR_OLDEST = 2 };
// Each nonzero value is a single bit, so kinds combine with OR in one LONG: FF_VIDEO | FF_AUDIO is
// 3.
enum EFilterFlag : LONG {
    FF_NONE = 0,
    FF_VIDEO = 1,
    FF_AUDIO = 2,
    FF_SYSTEM = 4,
    FF_PICTURES = 8,
    FF_DOCUMENTS = 16,
    FF_ARCHIVES = 32,
    FF_OTHER = 64,
    FF_CUSTOM = 128,
};
// The combined values are sums of the simple ones: LABEL_AND_PERCENTAGE is 1 + 2 and
// LABEL_AND_VALUE is 1 + 4.
enum ELabelType : LONG { NONE = 0, LABEL = 1, PERCENTAGE = 2, LABEL_AND_PERCENTAGE = 3, VALUE = 4, LABEL_AND_VALUE = 5 };
} // namespace KVConfigWrapLib

// C++ callers find this method layout by its IID, so adding, removing or reordering virtual
// methods breaks those already built against it.
KV_DEFINE_IID(IKVConfigWrapper, "D8C17D43-8844-46F1-AC0F-CAADB6F2E07F")
struct IKVConfigWrapper : IDispatch {
    virtual HRESULT enableCache(VARIANT_BOOL _enable) = 0;
    virtual HRESULT isCacheEnabled(VARIANT_BOOL* _enabled__P) = 0;
    virtual HRESULT setCacheOptions(KVConfigWrapLib::ECacheClearOpt _cache_opt) = 0;
    virtual HRESULT getCacheOptions(KVConfigWrapLib::ECacheClearOpt* _opt__P) = 0;
    // A negative count answers E_INVALIDARG and leaves the earlier value in place.
    virtual HRESULT setCacheDays(LONG _days) = 0;
    virtual HRESULT getCacheDays(LONG* _days__P) = 0;
    virtual HRESULT setCachePath(BSTR _path) = 0;
    // The flag selects the main program's cache file or the one used outside it. Scripts may leave
    // it out and get true; C++ callers must pass it.
    virtual HRESULT getCachePath(VARIANT_BOOL _exeversion, BSTR* _path__P) = 0;
    virtual HRESULT getFilterFlag(LONG* _flag__P) = 0;
    virtual HRESULT setFilterFlag(LONG _flag) = 0;
    virtual HRESULT getCustomFiltersCount(LONG* _cnt__P) = 0;
    virtual HRESULT getCustomFilterName(LONG _ix, BSTR* _name__P) = 0;
    // Adding a name that exists succeeds and keeps that filter's extensions.
    virtual HRESULT addCustomFilter(BSTR _name) = 0;
    // An unknown name is no error here, whereas the extension methods below answer E_INVALIDARG
    // for it.
    virtual HRESULT removeCustomFilter(BSTR _name) = 0;
    virtual HRESULT addExtensionToFilter(BSTR _filtername, BSTR _ext) = 0;
    virtual HRESULT getNumExtensionsInFilter(BSTR _filtername, LONG* _cnt) = 0;
    virtual HRESULT getExtensionFromFilter(BSTR _filtername, LONG _extension_index, BSTR* _extension__P) = 0;
    virtual HRESULT loadConfiguration(BSTR _config_string) = 0;
    // By COM's rule for out parameters the caller owns the returned string and frees it.
    virtual HRESULT saveConfiguration(BSTR* _config__P) = 0;
    // A missing file also answers S_OK and changes nothing, so success does not prove that
    // settings were read.
    virtual HRESULT loadConfigurationFromFile(BSTR _filepath) = 0;
    // Answers E_FAIL when the folder is missing or the existing file is not a configuration.
    virtual HRESULT saveConfigurationToFile(BSTR _filepath) = 0;
    virtual HRESULT getCurrentCustomFilterName(BSTR* _name__P) = 0;
    virtual HRESULT setCurrentCustomFilterName(BSTR _name) = 0;
    virtual HRESULT getAnalysisAllDrivesAutostart(VARIANT_BOOL* _autostart__P) = 0;
    virtual HRESULT setAnalysisAllDrivesAutostart(VARIANT_BOOL _autostart) = 0;
    virtual HRESULT setAxLayoutConfiguration(BSTR _layout_cfg) = 0;
    virtual HRESULT getAxLayoutConfiguration(BSTR* _layout_cfg__P) = 0;
    // Takes a position and a size, not two corners.
    virtual HRESULT setAppWindowPlacement(LONG _x, LONG _y, LONG _width, LONG _height, VARIANT_BOOL _maximized) = 0;
    // Null pointers are allowed here, so a caller can ask for the width alone.
    virtual HRESULT getAppWindowPlacement(LONG* _x__P, LONG* _y__P, LONG* _width__P, LONG* _height__P,
                                          VARIANT_BOOL* _maximized__P) = 0;
    virtual HRESULT enableLimitedCacheInExe(VARIANT_BOOL _limitedcache) = 0;
    virtual HRESULT isLimitedCacheInExe(VARIANT_BOOL* _limitedcache) = 0;
    virtual HRESULT setCacheLimit(LONG _limit) = 0;
    virtual HRESULT getCacheLimit(LONG* _cachelimit) = 0;
    virtual HRESULT getCacheDirectory(BSTR* _cache_dir) = 0;
    // The directory reads back with a closing slash: "/data/cache" becomes "/data/cache/".
    virtual HRESULT setCacheDirectory(BSTR _cache_dir) = 0;
    // The summary colours of the pages (index 0 to 3) as the configuration
    // keeps them: red in bits 0-7, green 8-15, blue 16-23, 255 minus alpha
    // 24-31. An index outside 0 to 3 answers E_INVALIDARG.
    virtual HRESULT getSummaryColor(LONG _index, LONG* _color__P) = 0;
    virtual HRESULT setSummaryColor(LONG _index, LONG _color) = 0;

protected:
    // Protected and not virtual: callers end their use with Release, and deleting through this
    // interface does not compile.
    ~IKVConfigWrapper() = default;
};

// The numbers are part of the contract with callers that store them, and they have gaps (10 is
// followed by 13). A new member needs an unused number, and existing ones must keep theirs.
KV_BEGIN_DISPATCH_TABLE(IKVConfigWrapper)
    KV_DISP_METHOD(5, "enableCache", enableCache)
    KV_DISP_METHOD(6, "isCacheEnabled", isCacheEnabled)
    KV_DISP_METHOD(7, "setCacheOptions", setCacheOptions)
    KV_DISP_METHOD(8, "getCacheOptions", getCacheOptions)
    KV_DISP_METHOD(9, "setCacheDays", setCacheDays)
    KV_DISP_METHOD(10, "getCacheDays", getCacheDays)
    KV_DISP_METHOD(13, "setCachePath", setCachePath)
    KV_DISP_METHOD(14, "getCachePath", getCachePath, KvOptional{"true"})
    KV_DISP_METHOD(18, "getFilterFlag", getFilterFlag)
    KV_DISP_METHOD(19, "setFilterFlag", setFilterFlag)
    KV_DISP_METHOD(20, "getCustomFiltersCount", getCustomFiltersCount)
    KV_DISP_METHOD(21, "getCustomFilterName", getCustomFilterName)
    KV_DISP_METHOD(22, "addCustomFilter", addCustomFilter)
    KV_DISP_METHOD(23, "removeCustomFilter", removeCustomFilter)
    KV_DISP_METHOD(24, "addExtensionToFilter", addExtensionToFilter)
    KV_DISP_METHOD(25, "getNumExtensionsInFilter", getNumExtensionsInFilter)
    KV_DISP_METHOD(26, "getExtensionFromFilter", getExtensionFromFilter)
    KV_DISP_METHOD(27, "loadConfiguration", loadConfiguration)
    KV_DISP_METHOD(28, "saveConfiguration", saveConfiguration, KvNoRetval{})
    KV_DISP_METHOD(29, "loadConfigurationFromFile", loadConfigurationFromFile)
    KV_DISP_METHOD(30, "saveConfigurationToFile", saveConfigurationToFile)
    KV_DISP_METHOD(31, "getCurrentCustomFilterName", getCurrentCustomFilterName)
    KV_DISP_METHOD(32, "setCurrentCustomFilterName", setCurrentCustomFilterName)
    KV_DISP_METHOD(33, "getAnalysisAllDrivesAutostart", getAnalysisAllDrivesAutostart)
    KV_DISP_METHOD(34, "setAnalysisAllDrivesAutostart", setAnalysisAllDrivesAutostart)
    KV_DISP_METHOD(39, "setAxLayoutConfiguration", setAxLayoutConfiguration)
    KV_DISP_METHOD(40, "getAxLayoutConfiguration", getAxLayoutConfiguration)
    KV_DISP_METHOD(41, "setAppWindowPlacement", setAppWindowPlacement)
    KV_DISP_METHOD(42, "getAppWindowPlacement", getAppWindowPlacement, KvNoRetval{})
    KV_DISP_METHOD(43, "enableLimitedCacheInExe", enableLimitedCacheInExe)
    KV_DISP_METHOD(44, "isLimitedCacheInExe", isLimitedCacheInExe)
    KV_DISP_METHOD(45, "setCacheLimit", setCacheLimit)
    KV_DISP_METHOD(46, "getCacheLimit", getCacheLimit)
    KV_DISP_METHOD(47, "getCacheDirectory", getCacheDirectory)
    KV_DISP_METHOD(48, "setCacheDirectory", setCacheDirectory)
    KV_DISP_METHOD(49, "getSummaryColor", getSummaryColor)
    KV_DISP_METHOD(50, "setSummaryColor", setSummaryColor)
KV_END_DISPATCH_TABLE()
