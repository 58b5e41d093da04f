// CKVConfigWrapper: one analysis configuration of its own, exposed to dialog
// scripts through IKVConfigWrapper; the module's server entry points. Runs on
// the script engine's (user-interface) thread.
//
// Choices for this system:
// - Loading and saving a file take the cross-process configuration mutex, as
//   the configuration's own whole-file transfers do, so a script never reads a
//   half-written "cfg.xml" or interleaves its write with the main program's;
//   the file is replaced atomically (temporary file, fsync, rename) and only
//   when it is a configuration file.
// - A negative number of cache days is refused with E_INVALIDARG (it would
//   wrap to a huge unsigned count).
// - Cache paths set here are plain settings of the configuration: the
//   configuration's rule applies when it uses them (a cache file it replaces
//   or deletes must be absent or a cache file).
// - A result string that cannot be allocated answers E_OUTOFMEMORY.
// - The summary colours are reachable too (getSummaryColor, setSummaryColor,
//   placed after every older member so existing dispatch ids stay), so the options dialog
//   edits every setting the user chooses.
#include "IKVConfigWrapper.h"

#include <CConfiguration.h>
#include <CFilter.h>
#include <CFilterContainer.h>
#include <CFilterManager.h>
#include <CPredefinedFilter.h>
#include <Sync.h>
#include <Win32Error.h>
#include <WinGeometry.h>
#include <shared/_CStr.h>

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <new>
#include <utility>

namespace {

using namespace KVConfigWrapLib;

constexpr const char* kCfgMutexName = "Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex";
constexpr DWORD kCfgLockTimeoutMs = 30000; // as long as the configuration itself waits

// Script value <-> core value (identities, kept as tables so a change of either side shows here).
constexpr std::array<std::pair<LONG, CConfiguration::ECacheClearOpt>, 3> kCacheOptions = {{
    {CC_CLEAR_OFF, CConfiguration::CC_CLEAR_OFF},
    {CC_CLEAR_ON_EXIT, CConfiguration::CC_CLEAR_ON_EXIT},
    {CC_CLEAR_OLDEST, CConfiguration::CC_CLEAR_OLDEST},
}};
constexpr std::array<std::pair<LONG, unsigned long>, 9> kFilterFlags = {{
    {FF_NONE, 0},
    {FF_VIDEO, CPredefinedFilter::kVideo},
    {FF_AUDIO, CPredefinedFilter::kAudio},
    {FF_SYSTEM, CPredefinedFilter::kSystem},
    {FF_PICTURES, CPredefinedFilter::kPictures},
    {FF_DOCUMENTS, CPredefinedFilter::kDocuments},
    {FF_ARCHIVES, CPredefinedFilter::kArchives},
    {FF_OTHER, CPredefinedFilter::kOther},
    {FF_CUSTOM, CPredefinedFilter::kCustom},
}};

// The core's kind flags as script flags, bit by bit; bits above 128 are dropped.
LONG translateFilterFlags(unsigned long coreFlags)
{
    LONG result = 0;
    for (unsigned long bit = 1; bit <= 128; bit <<= 1)
        for (const auto& row : kFilterFlags)
            if (row.second == (coreFlags & bit)) {
                result |= row.first;
                break;
            }
    return result;
}

HRESULT resultText(const CString& text, BSTR* out)
{
    _CStr holder(out);
    return holder.setResult(text) ? S_OK : E_OUTOFMEMORY;
}

} // namespace

class CKVConfigWrapper : public CComObjectRoot,
                         public CComCoClass<CKVConfigWrapper, &CLSID_KVConfigWrapper>,
                         public IDispatchImpl<IKVConfigWrapper> {
public:
    KV_DECLARE_REGISTRY("KVConfigWrapLib.KVConfigWrapper.1", "KVConfigWrapLib.KVConfigWrapper", "KVConfigWrapper Class")

    BEGIN_COM_MAP(CKVConfigWrapper)
    COM_INTERFACE_ENTRY(IKVConfigWrapper)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT enableCache(VARIANT_BOOL _enable) noexcept override
    {
        m_configuration.enableCache(_enable != 0);
        return S_OK;
    }
    HRESULT isCacheEnabled(VARIANT_BOOL* _enabled__P) noexcept override
    {
        return boolOut(_enabled__P, m_configuration.isCacheEnabled());
    }
    HRESULT setCacheOptions(ECacheClearOpt _cache_opt) noexcept override
    {
        CConfiguration::ECacheClearOpt option = CConfiguration::CC_CLEAR_OFF;
        for (const auto& row : kCacheOptions)
            if (row.first == LONG(_cache_opt))
                option = row.second;
        m_configuration.setClearCacheOpt(option);
        return S_OK;
    }
    HRESULT getCacheOptions(ECacheClearOpt* _opt__P) noexcept override
    {
        if (!_opt__P)
            return E_POINTER;
        *_opt__P = CC_CLEAR_OFF;
        for (const auto& row : kCacheOptions)
            if (row.second == m_configuration.getClearCacheOpt())
                *_opt__P = ECacheClearOpt(row.first);
        return S_OK;
    }
    HRESULT setCacheDays(LONG _days) noexcept override
    {
        if (_days < 0)
            return E_INVALIDARG;
        m_configuration.setCacheDaysToClear((unsigned long)_days);
        return S_OK;
    }
    HRESULT getCacheDays(LONG* _days__P) noexcept override
    {
        return longOut(_days__P, LONG(m_configuration.getCacheDaysToClear()));
    }
    HRESULT setCachePath(BSTR _path) noexcept override
    {
        m_configuration.setCacheFilename(_CStr(_path).text());
        return S_OK;
    }
    HRESULT getCachePath(VARIANT_BOOL _exeversion, BSTR* _path__P) noexcept override
    {
        if (!_path__P)
            return E_POINTER;
        return resultText(m_configuration.getCacheFilename(_exeversion != 0), _path__P);
    }
    HRESULT getFilterFlag(LONG* _flag__P) noexcept override
    {
        return longOut(_flag__P, translateFilterFlags(m_configuration.getFiltersManager().getCurrentFilter().getType()));
    }
    HRESULT setFilterFlag(LONG _flag) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            return changeFilters([_flag](CFilterManager& copy) {
                copy.applyCurrentFilter((unsigned long)(std::uint32_t(_flag)), CString());
                return S_OK;
            });
        });
    }
    HRESULT getCustomFiltersCount(LONG* _cnt__P) noexcept override
    {
        return longOut(_cnt__P, LONG(m_configuration.getFiltersManager().getCustomFilters().getNumFilters()));
    }
    HRESULT getCustomFilterName(LONG _ix, BSTR* _name__P) noexcept override
    {
        if (!_name__P)
            return E_POINTER;
        *_name__P = nullptr;
        const CFilter* filter =
            _ix < 0 ? nullptr : m_configuration.getFiltersManager().getCustomFilters().getFilter(unsigned(_ix));
        if (!filter)
            return E_INVALIDARG;
        return resultText(filter->getName(), _name__P);
    }
    HRESULT addCustomFilter(BSTR _name) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString name = _CStr(_name).text();
            if (customFilter(name))
                return S_OK; // an existing filter stays as it is
            return changeFilters([&name](CFilterManager& copy) {
                CFilterContainer filters = copy.getCustomFilters();
                CFilter filter;
                filter.setName(name);
                filters.addFilter(filter);
                copy.setCustomFilters(filters);
                return S_OK;
            });
        });
    }
    HRESULT removeCustomFilter(BSTR _name) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString name = _CStr(_name).text();
            if (!customFilter(name))
                return S_OK;
            return changeFilters([&name](CFilterManager& copy) {
                CFilterContainer filters = copy.getCustomFilters();
                filters.removeFilter(name);
                copy.setCustomFilters(filters);
                return S_OK;
            });
        });
    }
    HRESULT addExtensionToFilter(BSTR _filtername, BSTR _ext) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString name = _CStr(_filtername).text();
            const CString extension = _CStr(_ext).text();
            if (!customFilter(name))
                return E_INVALIDARG;
            return changeFilters([&name, &extension](CFilterManager& copy) {
                CFilterContainer filters = copy.getCustomFilters();
                CFilter filter = *filters.getFilter(name);
                filters.removeFilter(name);
                filter.addFilter(extension);
                filters.addFilter(filter);
                copy.setCustomFilters(filters);
                return S_OK;
            });
        });
    }
    HRESULT getNumExtensionsInFilter(BSTR _filtername, LONG* _cnt) noexcept override
    {
        if (!_cnt)
            return E_POINTER;
        *_cnt = 0;
        const CFilter* filter = customFilter(_CStr(_filtername).text());
        if (!filter)
            return E_INVALIDARG;
        *_cnt = LONG(filter->size());
        return S_OK;
    }
    HRESULT getExtensionFromFilter(BSTR _filtername, LONG _extension_index, BSTR* _extension__P) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!_extension__P)
                return E_POINTER;
            *_extension__P = nullptr;
            const CFilter* filter = customFilter(_CStr(_filtername).text());
            // compared unsigned, so a negative index is out of range
            if (!filter || std::uint32_t(_extension_index) >= filter->size())
                return E_INVALIDARG;
            return resultText(filter->getFilter(unsigned(_extension_index)), _extension__P);
        });
    }
    HRESULT loadConfiguration(BSTR _config_string) noexcept override
    {
        m_configuration.loadConfiguration(_CStr(_config_string).text());
        return S_OK;
    }
    HRESULT saveConfiguration(BSTR* _config__P) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!_config__P)
                return E_POINTER;
            CString xml;
            m_configuration.saveConfiguration(xml);
            return resultText(xml, _config__P);
        });
    }
    HRESULT loadConfigurationFromFile(BSTR _filepath) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString path = _CStr(_filepath).text();
            CSingleLock lock(&fileMutex());
            if (!fileMutex().isValid() || !lock.Lock(kCfgLockTimeoutMs))
                return S_OK; // like a file that cannot be read: nothing changes
            m_configuration.loadConfigurationFromFile(path);
            return S_OK;
        });
    }
    HRESULT saveConfigurationToFile(BSTR _filepath) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString path = _CStr(_filepath).text();
            CSingleLock lock(&fileMutex());
            if (!fileMutex().isValid() || !lock.Lock(kCfgLockTimeoutMs)) {
                qWarning("configuration not stored in %s: the configuration lock could not be taken", path.GetString());
                return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
            }
            // atomic, and only over a configuration file; a script that saves
            // must learn that nothing was stored, or the user's changes vanish
            if (!m_configuration.saveConfigurationToFile(path))
                return E_FAIL;
            return S_OK;
        });
    }
    HRESULT getCurrentCustomFilterName(BSTR* _name__P) noexcept override
    {
        if (!_name__P)
            return E_POINTER;
        return resultText(m_configuration.getFiltersManager().getCurrentFilter().getName(), _name__P);
    }
    HRESULT setCurrentCustomFilterName(BSTR _name) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            const CString name = _CStr(_name).text();
            if (!customFilter(name))
                return E_INVALIDARG;
            return changeFilters([&name](CFilterManager& copy) {
                copy.applyCurrentFilter(copy.getCurrentFilter().getType(), name);
                return S_OK;
            });
        });
    }
    HRESULT getAnalysisAllDrivesAutostart(VARIANT_BOOL* _autostart__P) noexcept override
    {
        return boolOut(_autostart__P, m_configuration.getAutostartAnalysis());
    }
    HRESULT setAnalysisAllDrivesAutostart(VARIANT_BOOL _autostart) noexcept override
    {
        m_configuration.setAutostartAnalysis(_autostart != 0);
        return S_OK;
    }
    HRESULT setAxLayoutConfiguration(BSTR _layout_cfg) noexcept override
    {
        m_configuration.setActualAxLayoutConfiguration(_CStr(_layout_cfg).text());
        return S_OK;
    }
    HRESULT getAxLayoutConfiguration(BSTR* _layout_cfg__P) noexcept override
    {
        if (!_layout_cfg__P)
            return E_POINTER;
        return resultText(m_configuration.getActualAxLayoutConfiguration(), _layout_cfg__P);
    }
    HRESULT setAppWindowPlacement(LONG _x, LONG _y, LONG _width, LONG _height, VARIANT_BOOL _maximized) noexcept override
    {
        m_configuration.setAppWindowSize(CRect(_x, _y, _x + _width, _y + _height), _maximized != 0);
        return S_OK;
    }
    HRESULT getAppWindowPlacement(LONG* _x__P, LONG* _y__P, LONG* _width__P, LONG* _height__P,
                                  VARIANT_BOOL* _maximized__P) noexcept override
    {
        CRect rect;
        bool isMaximized = false;
        m_configuration.getAppWindowSize(rect, isMaximized);
        if (_x__P)
            *_x__P = rect.left;
        if (_y__P)
            *_y__P = rect.top;
        if (_width__P)
            *_width__P = rect.right - rect.left;
        if (_height__P)
            *_height__P = rect.bottom - rect.top;
        if (_maximized__P)
            *_maximized__P = isMaximized ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT enableLimitedCacheInExe(VARIANT_BOOL _limitedcache) noexcept override
    {
        m_configuration.setLimitedCacheInExe(_limitedcache != 0);
        return S_OK;
    }
    HRESULT isLimitedCacheInExe(VARIANT_BOOL* _limitedcache) noexcept override
    {
        return boolOut(_limitedcache, m_configuration.isLimitedCacheInExe());
    }
    HRESULT setCacheLimit(LONG _limit) noexcept override
    {
        if (_limit < 0)
            return E_INVALIDARG;
        m_configuration.setCacheLimit((unsigned long)_limit);
        return S_OK;
    }
    HRESULT getCacheLimit(LONG* _cachelimit) noexcept override
    {
        return longOut(_cachelimit, LONG(m_configuration.getCacheLimit()));
    }
    HRESULT getCacheDirectory(BSTR* _cache_dir) noexcept override
    {
        if (!_cache_dir)
            return E_POINTER;
        return resultText(m_configuration.getCacheDirectory(), _cache_dir);
    }
    HRESULT setCacheDirectory(BSTR _cache_dir) noexcept override
    {
        m_configuration.setCacheDirectory(_CStr(_cache_dir).text());
        return S_OK;
    }
    HRESULT getSummaryColor(LONG _index, LONG* _color__P) noexcept override
    {
        if (!_color__P)
            return E_POINTER;
        if (_index < CConfiguration::SUM_COLOR_0 || _index > CConfiguration::SUM_COLOR_3)
            return E_INVALIDARG;
        // the packed bits as they are: a script sees a colour with alpha below 255 as a negative number
        *_color__P = LONG(std::uint32_t(m_configuration.getSummaryColor(CConfiguration::ESumColor(_index))));
        return S_OK;
    }
    HRESULT setSummaryColor(LONG _index, LONG _color) noexcept override
    {
        if (_index < CConfiguration::SUM_COLOR_0 || _index > CConfiguration::SUM_COLOR_3)
            return E_INVALIDARG;
        m_configuration.setSummaryColor(CConfiguration::ESumColor(_index), std::uint32_t(_color));
        return S_OK;
    }

private:
    // Opened with the wrapper, as the configuration opens its own, so both name
    // the lock file of the runtime folder in force now (not of the first use).
    CNamedMutex& fileMutex() { return m_fileMutex; }
    static HRESULT boolOut(VARIANT_BOOL* out, bool value)
    {
        if (!out)
            return E_POINTER;
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT longOut(LONG* out, LONG value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    const CFilter* customFilter(const CString& name) const
    {
        return m_configuration.getFiltersManager().getCustomFilters().getFilter(name);
    }
    // Every change of filters works on a copy of the manager and hands the whole
    // copy back, which also raises the configuration's filter-changed flag.
    template <class Change>
    HRESULT changeFilters(Change change)
    {
        try {
            CFilterManager copy = m_configuration.getFiltersManager();
            const HRESULT hr = change(copy);
            if (SUCCEEDED(hr))
                m_configuration.setFiltersManager(copy);
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    CConfiguration m_configuration; // this wrapper's own, with the defaults
    CNamedMutex m_fileMutex{kCfgMutexName}; // opened, taken per file transfer
};

KV_COM_SERVER_WITH_APPID(&APPID_KVConfigWrapLib, "KVConfigWrapLib", CKVConfigWrapper)
