// CConfiguration: every setting of the analysis and of the main window, kept in
// "cfg.xml" in the data folder ("Korvane/Data" below the local application
// data, mode 0700), and the owner of the one scan cache with its file rules.
// Settings are used from one user-interface thread; whole-file loads and stores
// are serialised across threads and processes by the named configuration mutex
// (a flock lock with a time-out).
//
// Choices made for this system:
// - Copies share one implementation, which lives until the last copy goes.
// - "cfg.xml" and the cache file are replaced atomically (temporary file,
//   fsync, rename) under the configuration mutex; a failed or cancelled store
//   leaves the previous file. A damaged "cfg.xml" loads nothing and stays as it
//   is until the next store; its bytes are kept beside it as "cfg.xml.damaged"
//   (replacing an older copy) and the user is told in a message box.
// - When the data folder cannot be made, nothing is read or written in its
//   place (the file names are empty); the failure is logged. The data folder is
//   remembered per local application-data folder.
// - A cache folder from the settings is joined to the file name with "/".
// - A cache file chosen by the settings is only replaced or deleted when it is
//   absent or a cache file (starts with the cache header).
// - After a failed or cancelled load of a cache file, this configuration never
//   stores over that file: the cache in memory holds only part of it.
// - The help is the folder "help" beside the program (s_getHelpFilename).
// - Loads and stores "with dialog" run under the cache progress dialog
//   (CDialogCacheSerialize) when a widget application runs and the caller is
//   its thread; otherwise (scripting hosts, tools) the transfer runs directly.
// - The cache updater lives as long as the shared implementation and is stopped
//   before the scan cache goes; a copy's destruction does not stop it.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinGeometry.h>

#include <cstdint>
#include <functional>
#include <memory>

class CCacheUpdater;
class CFilterManager;
class CKVDiskCache;
class CSerializeInterface;
class IFilter;

class KV_EXPORT CConfiguration {
public:
    enum ECacheClearOpt : std::int32_t {
        CC_CLEAR_OFF = 0,      // keep the cache file
        CC_CLEAR_ON_EXIT = 1,  // storing the cache deletes its file instead
        CC_CLEAR_OLDEST = 2,   // after loading, purge items older than the days to clear
    };
    // Index of a summary colour.
    enum ESumColor : int { SUM_COLOR_0 = 0, SUM_COLOR_1 = 1, SUM_COLOR_2 = 2, SUM_COLOR_3 = 3 };

    // Runs a cache load or store under the progress dialog; true when it ended
    // with OK (the work succeeded), false when it failed or was cancelled.
    using CacheDialogRunner = std::function<bool(CKVDiskCache& cache, const CString& path, bool store)>;

    CConfiguration();
    CConfiguration(const CConfiguration& other);
    CConfiguration& operator=(const CConfiguration& other);
    virtual ~CConfiguration();

    virtual void setFiltersManager(const CFilterManager& manager);
    virtual void setClearCacheOpt(ECacheClearOpt option);
    virtual void setCacheDaysToClear(unsigned long days);
    virtual void setCacheFilename(const CString& fileName);
    virtual CString getCacheFilename(bool inExe) const;
    virtual void setAutostartAnalysis(bool autostart);
    virtual bool getAutostartAnalysis() const;
    virtual void setCacheLimit(unsigned long limitBytes);
    virtual unsigned long getCacheLimit() const;
    virtual void setLimitedCacheInExe(bool limited);
    virtual bool isLimitedCacheInExe() const;
    // Appends "/" unless the text is empty or ends with one.
    virtual void setCacheDirectory(const CString& folder);
    virtual CString getCacheDirectory() const;
    virtual void setActualAxLayoutConfiguration(const CString& layout);
    virtual CString getActualAxLayoutConfiguration() const;
    virtual void setAppWindowSize(const CRect& rect, bool maximized);
    virtual void getAppWindowSize(CRect& rect, bool& maximized) const;
    virtual void setCommandBarsCfg(const CString& layout);
    virtual CString getCommandBarsCfg() const;
    virtual void setAppLayout(const CString& layout);
    virtual CString getAppLayout() const;
    virtual void setStatusBarVisibility(bool visible);
    virtual bool getStatusBarVisibility() const;
    virtual unsigned long getSummaryColor(ESumColor index) const;
    // Const: it changes the shared implementation, as callers expect.
    virtual void setSummaryColor(ESumColor index, unsigned long color) const;
    virtual const CFilterManager& getFiltersManager() const;
    virtual const IFilter& getCurrentFilter() const;
    virtual bool getFilterChangedFlag() const;
    virtual ECacheClearOpt getClearCacheOpt() const;
    virtual unsigned long getCacheDaysToClear() const;
    virtual CKVDiskCache& getDiskCache();
    virtual void clearFilterChangedFlag();
    virtual void enableCache(bool enabled);
    virtual bool isCacheEnabled() const;

    // Whole-file load or store of "cfg.xml" under the configuration mutex;
    // false when nothing was transferred (no file, lock time-out, write failure).
    virtual bool serialize(bool store);
    // Loads or stores the scan cache file of getCacheFilename(inExe).
    virtual void serializeDiskCache(bool store, bool withDialog, bool inExe);
    // From and to XML text; no mutex.
    virtual void loadConfiguration(const CString& xml);
    virtual void saveConfiguration(CString& xml) const;
    // From and to a named file; no mutex. A missing or unreadable file changes
    // nothing; storing replaces the file atomically.
    virtual bool saveConfigurationToFile(const CString& path);
    virtual bool loadConfigurationFromFile(const CString& path);

    // Starts the updater on the scan cache unless it runs already.
    virtual void startCacheUpdating();
    virtual void endCacheUpdating();
    virtual CCacheUpdater& getCacheUpdater();

    // Replaces how a load or store "with dialog" runs (the progress dialog, or
    // tests); an empty runner runs the transfer directly.
    void setCacheDialogRunner(CacheDialogRunner runner);

    // "<data folder>/cfg.xml"; empty when the data folder cannot be made.
    static CString getCfgFilename();
    static CString getLocalFilename();
    static const CString& s_getHelpFilename();
    // "<local application data>/Korvane/Data", made with mode 0700 when missing;
    // empty when it cannot be made.
    static CString getDataFolder();

private:
    class CImp;
    std::shared_ptr<CImp> m_imp; // shared by copies
};
