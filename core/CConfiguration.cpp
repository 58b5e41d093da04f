// The configuration's settings, "cfg.xml" in both directions, the data folder
// and the rules that choose, load, purge, store and clear the scan cache file.
#include "CConfiguration.h"

#include "CCacheUpdater.h"
#include "CColor.h"
#include "CDialogCacheSerialize.h"
#include "CFilterManager.h"
#include "CHelpManager.h"
#include "CKVDiskCache.h"
#include "CKVUtils.h"
#include "CSerializeInterfaceXML.h"
#include "CTQBOleStreamFile.h"
#include "ITranslateInterface.h"
#include "KorvaneTranslationKey.h"

#include <AtomicFile.h>
#include <FileRead.h>
#include <KnownFolders.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <Sync.h>
#include <WinGeometry.h>

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <climits>
#include <cerrno>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name is what lets separate processes share one lock. A process using another name would no
// longer be kept out while a file is being transferred.
constexpr const char* kCfgMutexName = "Korvane_F9FF6447-9D39-4c23-96A7-97A95AC43204_mutex";
// Another process holds the lock only for one whole-file transfer (a cache
// store may take a while); past this the transfer is given up and logged.
constexpr DWORD kCfgLockTimeoutMs = 30000;
constexpr const char* kCfgFileName = "cfg.xml";
// Written by CImp::serialize and looked for by isConfigurationText: with another name here,
// existing files would count as damaged.
constexpr const char* kCfgRootBlock = "KORVANE_CFG";
constexpr const char* kFullCacheName = "cache.rbf";
constexpr const char* kLimitedCacheName = "cache2.rbf";

// Red in bits 0-7, green 8-15, blue 16-23, 255 minus alpha in bits 24-31.
constexpr std::uint32_t packColor(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Each component is masked before it is shifted, so an oversized one cannot spill into its
    // neighbour. packColor(255, 70, 137, 102) gives 0x00668946.
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | ((255 - a) & 0xFF) << 24;
}

// One packed colour for each index that getSummaryColor accepts; the second and third start out
// equal.
constexpr std::array<std::uint32_t, 4> kDefaultSummaryColors = {
    packColor(255, 70, 137, 102), packColor(255, 182, 74, 38),
    packColor(255, 182, 74, 38), packColor(255, 254, 176, 57),
};

// Whether the bytes are a configuration document (its root block is there).
bool isConfigurationText(const std::string& bytes)
{
    // The bytes are parsed from a memory stream, so the check touches no file and no setting.
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(bytes);
    // Rewinds, so that the reader begins with the first byte written.
    stream.SeekToBegin();
    CSerializeInterfaceXML probe(&stream, CSerializeInterface::kModeLoad);
    // The root block alone decides; the settings inside it are not examined.
    const bool isOurs = probe.openBlock(kCfgRootBlock);
    probe.closeBlock();
    return isOurs;
}

// A "cfg.xml" that is no configuration loads nothing and is replaced by the
// next store: its bytes are kept beside it first (replacing an older copy), and
// the user is told, as for a damaged scan cache.
void keepDamagedConfiguration(const CString& path, const std::string& bytes)
{
    const CString aside = path + ".damaged";
    // Returns before the message box on failure, as the message tells the user that the contents
    // were kept.
    if (!writeFileAtomically(aside.str(), bytes, AtomicMode::DataFile)) {
        qWarning("damaged configuration %s could not be kept aside", path.GetString());
        return;
    }
    qWarning("damaged configuration %s kept as %s; the settings start from their defaults", path.GetString(),
             aside.GetString());
    static constexpr const char* kKey = KORVANE_KEY("ID_CONFIGURATION_DAMAGED");
    ITranslateInterface* translator = getSharedTranslation();
    CString text = translator ? translator->translate(CString(kKey)) : CString(kKey);
    // The key itself stands for a missing translation, and it is also what text holds when there
    // is no translator.
    if (text == kKey) // no table holds it: the English text
        text = "The settings file \"%1\" is damaged and could not be read. Its contents were kept as \"%2\"; "
               "Korvane goes on with default settings.";
    // Both the translated text and the English one carry the placeholders, so they are filled in
    // after the choice.
    text.Replace("%1", path.GetString());
    text.Replace("%2", aside.GetString());
    KvMessageBox(text.GetString(), "Korvane", MB_OK | MB_ICONWARNING);
}

CString joinPath(const CString& folder, const char* name)
{
    return CString(PathRules::joinPath(folder.view(), name));
}

bool fileExists(const CString& path)
{
    struct stat st = {};
    // lstat does not follow a symbolic link, so a dangling link counts as existing, and
    // saveConfigurationToFile then has to examine it before writing. Any failure of the call
    // counts as no file.
    return ::lstat(path.GetString(), &st) == 0;
}

} // namespace

// ---------------------------------------------------------------- CImp

class CConfiguration::CImp {
public:
    CImp();
    CImp(const CImp&) = delete;
    CImp& operator=(const CImp&) = delete;
    virtual ~CImp();

    virtual CString getCacheFilename(bool inExe);
    virtual void serialize(CSerializeInterface& serializer);

    void serializeSummaryColor(CSerializeInterface& serializer, int index);

    // Set by setFiltersManager and reset by clearFilterChangedFlag; it is not part of the stored
    // settings.
    bool m_isFilterChanged = false;
    bool m_isCacheEnabled = true;
    bool m_isAutostartAnalysis = false;
    ECacheClearOpt m_cacheClearOpt = CC_CLEAR_OFF;
    // Used with CC_CLEAR_OLDEST when a cache has been loaded; 0 turns the purge off.
    std::uint32_t m_cacheDaysToClear = 30;
    std::unique_ptr<CFilterManager> m_filterManager;
    // Packed as packColor does it, with the top byte holding 255 minus alpha.
    std::array<std::uint32_t, 4> m_summaryColors = kDefaultSummaryColors;
    // The updater works with a raw pointer to this object, so it must not be replaced while the
    // updater runs.
    std::unique_ptr<CKVDiskCache> m_diskCache;
    // When set, it is used as the whole path, and the cache directory and the two standard names
    // no longer matter.
    CString m_cacheFilename;
    // Guards both the transfers of "cfg.xml" in CConfiguration::serialize and the storing of the
    // scan cache.
    CNamedMutex m_fileMutex{kCfgMutexName}; // opened, not taken
    CString m_axLayout;
    CRect m_appRect{0, 0, 0, 0};
    bool m_isAppMaximized = true;
    CString m_commandBarsLayout;
    CString m_appLayout;
    bool m_isStatusBarVisible = true;
    // 5 * 1024 * 1024 bytes. It is handed to the cache as its minimal file size, and 0 selects the
    // full cache's file name.
    std::uint32_t m_cacheLimitBytes = 5242880;
    // Makes calls with inExe set use the limited cache's name and its size limit as well.
    bool m_isLimitedCacheInExe = false;
    // Empty means the data folder.
    CString m_cacheDirectory;

    // May be empty: serializeDiskCache then calls the cache directly, even when a dialog was asked
    // for.
    CacheDialogRunner m_dialogRunner;
    // A load of this cache file failed or was cancelled: the cache holds only
    // part of it, so it must not be stored over it.
    CString m_incompleteCachePath;
    // Declared after the scan cache, so it is destroyed (and stopped) first.
    CCacheUpdater m_cacheUpdater;
};

CConfiguration::CImp::CImp()
    : m_filterManager(std::make_unique<CFilterManager>())
    , m_diskCache(std::make_unique<CKVDiskCache>())
    , m_dialogRunner(runCacheSerializeDialog)
{
}

CConfiguration::CImp::~CImp()
{
    m_cacheUpdater.stop(); // it works on the scan cache, which goes next
}

// Picks the cache path by precedence: an explicit file name wins, then the name is chosen from
// inExe, the limited flag and the limit, and last the folder is put in front.
CString CConfiguration::CImp::getCacheFilename(bool inExe)
{
    if (!m_cacheFilename.IsEmpty())
        return m_cacheFilename;
    const char* name = inExe ? kFullCacheName : kLimitedCacheName;
    // Limited calls from the program share the file of the calls without inExe.
    if (m_isLimitedCacheInExe && inExe)
        name = kLimitedCacheName;
    // Comes last, so it overrides the choices above: with inExe and the limited flag set, a limit
    // of 5242880 gives "cache2.rbf", but a limit of 0 gives "cache.rbf".
    if (m_cacheLimitBytes == 0)
        name = kFullCacheName;
    if (m_cacheDirectory.IsEmpty()) {
        const CString folder = getDataFolder();
        // An empty result tells the caller that there is no place for the file; serializeDiskCache
        // then logs it and gives up.
        return folder.IsEmpty() ? CString() : joinPath(folder, name);
    }
    // Joined with a separator also when the folder came from "cfg.xml" without one.
    return joinPath(m_cacheDirectory, name);
}

// One routine serves both directions: the values go by reference, so the serializer's mode decides
// whether they are written out or overwritten. The names are the file format; renaming one would
// leave the setting in existing files unread.
void CConfiguration::CImp::serialize(CSerializeInterface& s)
{
    // Without the root block nothing is touched, so loading a foreign document leaves the settings
    // as they are.
    if (s.openBlock(kCfgRootBlock)) {
        // The filters are stored inside the same root block, ahead of the settings.
        m_filterManager->serialize(s);

        auto boolValue = [&s](const char* name, bool& value) { s.setName(name); s.serializeBool(value); };
        auto dwordValue = [&s](const char* name, std::uint32_t& value) { s.setName(name); s.serializeDword(value); };

        boolValue("cache_enabled", m_isCacheEnabled);
        // The enum travels through a 32-bit variable because the serializer takes a reference to
        // one. The cast back goes through a signed type, so a negative enumerator would survive
        // the round trip.
        std::uint32_t clearOpt = std::uint32_t(m_cacheClearOpt);
        dwordValue("cache_clear_opt", clearOpt);
        m_cacheClearOpt = ECacheClearOpt(std::int32_t(clearOpt));
        dwordValue("cache_days_to_clear", m_cacheDaysToClear);
        s.setName("cache_filename");
        s.serializeString(m_cacheFilename);
        dwordValue("cache_limit_size", m_cacheLimitBytes);
        boolValue("limited_cache_in_exe", m_isLimitedCacheInExe);
        boolValue("autostart_analysis", m_isAutostartAnalysis);
        s.setName("ax_layout_cfg");
        s.serializeLongString(m_axLayout);
        // The rectangle is a block of its own: "left", "top", "right", "bottom".
        if (s.openBlock("application_rect")) {
            // Pointers to the sides of the held rectangle let one loop both store and load them.
            const struct { const char* name; int* value; } kSides[] = {
                {"left", &m_appRect.left}, {"top", &m_appRect.top},
                {"right", &m_appRect.right}, {"bottom", &m_appRect.bottom},
            };
            for (const auto& side : kSides) {
                s.setName(side.name);
                s.serializeInt(*side.value);
            }
        }
        s.closeBlock();
        boolValue("application_maximized", m_isAppMaximized);
        s.setName("xml_command_bars_cfg");
        s.serializeLongString(m_commandBarsLayout);
        s.setName("xml_app_layout_cfg");
        s.serializeLongString(m_appLayout);
        boolValue("status_bar_visibility", m_isStatusBarVisible);
        // Loading fills the member directly and bypasses setCacheDirectory, so a separator at the
        // end cannot be relied on.
        s.setName("cache_directory");
        s.serializeLongString(m_cacheDirectory);

        if (s.openBlock("SUMMARY_COLORS")) {
            for (int i = 0; i < 4; ++i)
                serializeSummaryColor(s, i);
        }
        s.closeBlock();
    }
    s.closeBlock();
}

// Takes a packed colour apart, passes its four components through the serializer and, on loading,
// packs them again. For index 0 the default colour is stored as "A0" 255, "R0" 70, "G0" 137 and
// "B0" 102.
void CConfiguration::CImp::serializeSummaryColor(CSerializeInterface& s, int index)
{
    std::uint32_t& packed = m_summaryColors[std::size_t(index)];
    NChartSystem::NUtils::CColor color(packed);
    const struct { char letter; float* component; } kParts[] = {
        {'A', &color.m_alpha}, {'R', &color.m_red}, {'G', &color.m_green}, {'B', &color.m_blue},
    };
    for (const auto& part : kParts) {
        CString name;
        // The index is part of the name because the four colours share one block.
        name.Format("%c%d", part.letter, index);
        s.setName(name);
        // Starts from the held component, so a missing element keeps it.
        std::uint32_t component = std::uint32_t(*part.component);
        s.serializeDword(component);
        // The packing keeps a component's low eight bits; taken here already, as
        // a float could not hold every 32-bit value exactly.
        *part.component = float(component & 0xFFu);
    }
    // Storing leaves the held colour untouched; loading repacks it once, after the last component.
    if (s.getMode() == CSerializeInterface::kModeLoad)
        packed = color.toColorRef();
}

// ---------------------------------------------------------------- settings

CConfiguration::CConfiguration() : m_imp(std::make_shared<CImp>()) {}
// Copies share one CImp: a setting changed through one copy shows in the others, and the scan
// cache and its updater live until the last copy is gone.
CConfiguration::CConfiguration(const CConfiguration& other) = default;
CConfiguration& CConfiguration::operator=(const CConfiguration& other) = default;
CConfiguration::~CConfiguration() = default;

void CConfiguration::setFiltersManager(const CFilterManager& manager)
{
    *m_imp->m_filterManager = manager;
    // Set without comparing old and new filters, so handing over identical ones raises the flag
    // too.
    m_imp->m_isFilterChanged = true;
}

void CConfiguration::setClearCacheOpt(ECacheClearOpt option) { m_imp->m_cacheClearOpt = option; }
void CConfiguration::setCacheDaysToClear(unsigned long days) { m_imp->m_cacheDaysToClear = std::uint32_t(days); }
void CConfiguration::setCacheFilename(const CString& fileName) { m_imp->m_cacheFilename = fileName; }
CString CConfiguration::getCacheFilename(bool inExe) const { return m_imp->getCacheFilename(inExe); }
void CConfiguration::setAutostartAnalysis(bool autostart) { m_imp->m_isAutostartAnalysis = autostart; }
bool CConfiguration::getAutostartAnalysis() const { return m_imp->m_isAutostartAnalysis; }
void CConfiguration::setCacheLimit(unsigned long limitBytes) { m_imp->m_cacheLimitBytes = std::uint32_t(limitBytes); }
unsigned long CConfiguration::getCacheLimit() const { return m_imp->m_cacheLimitBytes; }
void CConfiguration::setLimitedCacheInExe(bool limited) { m_imp->m_isLimitedCacheInExe = limited; }
bool CConfiguration::isLimitedCacheInExe() const { return m_imp->m_isLimitedCacheInExe; }

void CConfiguration::setCacheDirectory(const CString& folder)
{
    m_imp->m_cacheDirectory = folder;
    // The stored folder is what gets changed, so getCacheDirectory may return a longer text than
    // was passed in.
    CKVUtils::addBackslash(m_imp->m_cacheDirectory);
}

CString CConfiguration::getCacheDirectory() const { return m_imp->m_cacheDirectory; }
void CConfiguration::setActualAxLayoutConfiguration(const CString& layout) { m_imp->m_axLayout = layout; }
CString CConfiguration::getActualAxLayoutConfiguration() const { return m_imp->m_axLayout; }

void CConfiguration::setAppWindowSize(const CRect& rect, bool maximized)
{
    m_imp->m_appRect = rect;
    m_imp->m_isAppMaximized = maximized;
}

void CConfiguration::getAppWindowSize(CRect& rect, bool& maximized) const
{
    rect = m_imp->m_appRect;
    maximized = m_imp->m_isAppMaximized;
}

void CConfiguration::setCommandBarsCfg(const CString& layout) { m_imp->m_commandBarsLayout = layout; }
CString CConfiguration::getCommandBarsCfg() const { return m_imp->m_commandBarsLayout; }
void CConfiguration::setAppLayout(const CString& layout) { m_imp->m_appLayout = layout; }
CString CConfiguration::getAppLayout() const { return m_imp->m_appLayout; }
void CConfiguration::setStatusBarVisibility(bool visible) { m_imp->m_isStatusBarVisible = visible; }
bool CConfiguration::getStatusBarVisibility() const { return m_imp->m_isStatusBarVisible; }

unsigned long CConfiguration::getSummaryColor(ESumColor index) const
{
    // The unsigned cast turns a negative index into a large one, so a single comparison covers
    // both ends; an index out of range yields 0.
    return unsigned(index) < 4 ? m_imp->m_summaryColors[std::size_t(index)] : 0;
}

// Can be const because the colours lie behind the shared pointer; the change is visible through
// each copy of the configuration. An index out of range is ignored.
void CConfiguration::setSummaryColor(ESumColor index, unsigned long color) const
{
    if (unsigned(index) < 4)
        m_imp->m_summaryColors[std::size_t(index)] = std::uint32_t(color);
}

// setFiltersManager assigns into the same object, so this reference stays valid across it, as long
// as some copy of the configuration lives.
const CFilterManager& CConfiguration::getFiltersManager() const { return *m_imp->m_filterManager; }
const IFilter& CConfiguration::getCurrentFilter() const { return m_imp->m_filterManager->getCurrentFilter(); }
bool CConfiguration::getFilterChangedFlag() const { return m_imp->m_isFilterChanged; }
CConfiguration::ECacheClearOpt CConfiguration::getClearCacheOpt() const { return m_imp->m_cacheClearOpt; }
unsigned long CConfiguration::getCacheDaysToClear() const { return m_imp->m_cacheDaysToClear; }
CKVDiskCache& CConfiguration::getDiskCache() { return *m_imp->m_diskCache; }
void CConfiguration::clearFilterChangedFlag() { m_imp->m_isFilterChanged = false; }
void CConfiguration::enableCache(bool enabled) { m_imp->m_isCacheEnabled = enabled; }
bool CConfiguration::isCacheEnabled() const { return m_imp->m_isCacheEnabled; }

void CConfiguration::startCacheUpdating()
{
    // start() restarts an updater that is already running, so the test keeps a repeated call from
    // disturbing it.
    if (m_imp->m_diskCache && !m_imp->m_cacheUpdater.isRunning())
        m_imp->m_cacheUpdater.start(m_imp->m_diskCache.get());
}

void CConfiguration::endCacheUpdating()
{
    m_imp->m_cacheUpdater.stop();
}

CCacheUpdater& CConfiguration::getCacheUpdater()
{
    // Belongs to the shared state, so the reference must not outlive the last copy of the
    // configuration.
    return m_imp->m_cacheUpdater;
}

void CConfiguration::setCacheDialogRunner(CacheDialogRunner runner)
{
    m_imp->m_dialogRunner = std::move(runner);
}

// ---------------------------------------------------------------- files

bool CConfiguration::serialize(bool store)
{
    // Loads or stores "cfg.xml" in the data folder under the lock shared between processes. False
    // means that nothing was loaded or stored, and the settings are then unchanged.
    const CString path = getCfgFilename();
    if (path.IsEmpty()) {
        qWarning("configuration not %s: there is no data folder", store ? "stored" : "loaded");
        return false;
    }
    // Constructed without taking the mutex; the timed Lock call below does that, and leaving the
    // function releases it on every return path.
    CSingleLock lock(&m_imp->m_fileMutex);
    if (!m_imp->m_fileMutex.isValid() || !lock.Lock(kCfgLockTimeoutMs)) {
        qWarning("configuration not %s: the configuration lock could not be taken", store ? "stored" : "loaded");
        return false;
    }
    if (!store) {
        // A file that cannot be read, as before the first store, ends here without a warning, and
        // the settings keep their values.
        std::optional<std::string> bytes = readFileBytes(path.str());
        if (!bytes)
            return false;
        // An empty file holds nothing worth keeping aside, so it raises no message.
        if (!bytes->empty() && !isConfigurationText(*bytes))
            keepDamagedConfiguration(path, *bytes);
        // Also reached for a damaged file: its root block does not open, so the settings stay as
        // they were and the result is still true.
        loadConfiguration(CString(std::move(*bytes)));
        return true;
    }
    CString xml;
    saveConfiguration(xml);
    // The test for an empty text comes first, so a document that could not be produced does not
    // replace the existing file.
    if (xml.IsEmpty() || !writeFileAtomically(path.str(), xml.view(), AtomicMode::DataFile)) {
        qWarning("configuration not stored: %s could not be written", path.GetString());
        return false;
    }
    return true;
}

void CConfiguration::loadConfiguration(const CString& xml)
{
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    stream.Write(xml.view());
    stream.SeekToBegin();
    CSerializeInterfaceXML serializer(&stream, CSerializeInterface::kModeLoad);
    m_imp->serialize(serializer);
}

void CConfiguration::saveConfiguration(CString& xml) const
{
    // Emptied first, so that an empty text afterwards tells the caller that no document was
    // produced.
    xml.Empty();
    CTQBOleStreamFile stream;
    stream.createMemoryStream();
    {
        // The inner block ends the serializer's life before the stream is measured. Without it the
        // length would be taken too early and the document missed.
        CSerializeInterfaceXML serializer(&stream, CSerializeInterface::kModeStore);
        m_imp->serialize(serializer);
    } // the document is written into the stream here
    if (stream.GetLength() != 0)
        xml = CString(stream.bytes());
}

bool CConfiguration::loadConfigurationFromFile(const CString& path)
{
    std::optional<std::string> bytes;
    // The empty path is ruled out before the file is read, and the assignment inside the condition
    // keeps the bytes for the load below.
    if (path.IsEmpty() || !(bytes = readFileBytes(path.str())))
        return false;
    // The root block is not checked here, so true means that the file was read, not that it held
    // settings.
    loadConfiguration(CString(std::move(*bytes)));
    return true;
}

bool CConfiguration::saveConfigurationToFile(const CString& path)
{
    if (path.IsEmpty())
        return false;
    // The path may come from a script: replace only a configuration file.
    if (fileExists(path)) {
        const std::optional<std::string> bytes = readFileBytes(path.str());
        // A file that cannot be read counts as foreign and is left alone, just like one without
        // the root block. A path where nothing exists skips this test and gets a new file.
        if (!bytes || !isConfigurationText(*bytes)) {
            qWarning("configuration not stored: %s is not a configuration file", path.GetString());
            return false;
        }
    }
    CString xml;
    saveConfiguration(xml);
    return !xml.IsEmpty() && writeFileAtomically(path.str(), xml.view(), AtomicMode::DataFile);
}

// ---------------------------------------------------------------- scan cache

void CConfiguration::serializeDiskCache(bool store, bool withDialog, bool inExe)
{
    // Stores or loads the scan cache at the path chosen by getCacheFilename. Storing may delete
    // the file instead or be refused after an incomplete load; loading is followed by the size
    // limit and the purge of old items.
    CImp& imp = *m_imp;
    const CString path = imp.getCacheFilename(inExe);
    if (path.IsEmpty()) {
        qWarning("scan cache not %s: there is no data folder", store ? "stored" : "loaded");
        return;
    }
    // The limit belongs to the limited cache: with inExe set and the limited flag off, the cache
    // keeps its present minimal file size.
    auto applyLimit = [&imp, inExe] {
        if (!inExe || imp.m_isLimitedCacheInExe)
            imp.m_diskCache->setMinimalFileSize(imp.m_cacheLimitBytes);
    };
    // Both directions go through here, so the dialog and the direct call report success the same
    // way.
    auto run = [&imp, withDialog](const CString& file, bool isStore) {
        if (withDialog && imp.m_dialogRunner)
            return imp.m_dialogRunner(*imp.m_diskCache, file, isStore);
        return isStore ? imp.m_diskCache->storeFile(file, nullptr) : imp.m_diskCache->loadFile(file, nullptr);
    };

    if (store) {
        // Clearing on exit replaces storing altogether, so it is decided before the completeness
        // test and without taking the lock.
        if (imp.m_cacheClearOpt == CC_CLEAR_ON_EXIT) {
            // Deletes only a cache file; anything else at that path stays.
            if (!CKVDiskCache::s_deleteCacheFile(path))
                qWarning("scan cache file %s not deleted: it is not a cache file", path.GetString());
            return;
        }
        // Compared by path, as the settings may have changed since the load. After a cancelled
        // load of one file, storing to another is still allowed.
        if (imp.m_incompleteCachePath == path) {
            qWarning("scan cache not stored: %s was not loaded completely", path.GetString());
            return;
        }
        // Held until the store branch returns, so it covers the whole transfer, including the time
        // a dialog is shown.
        CSingleLock lock(&imp.m_fileMutex);
        if (!imp.m_fileMutex.isValid() || !lock.Lock(kCfgLockTimeoutMs)) {
            qWarning("scan cache not stored: the configuration lock could not be taken");
            return;
        }
        // storeFile writes atomically and refuses to replace what is not a cache file.
        if (!run(path, true))
            qWarning("scan cache not stored in %s", path.GetString());
        return;
    }

    // Opened just to see whether it can be read. A cache that is not there yet must not pass for a
    // failed load, or the path would be marked incomplete and the first store refused.
    const int fd = ::open(path.GetString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        applyLimit();
        return;
    }
    ::close(fd);
    const bool isLoaded = run(path, false);
    // After a successful load the limit is applied for calls with a dialog; the branch above,
    // where no file could be opened, applies it with or without one.
    if (isLoaded && withDialog)
        applyLimit();
    if (isLoaded) {
        // A complete load lifts the mark for this path; a mark that belongs to another file stays.
        if (imp.m_incompleteCachePath == path)
            imp.m_incompleteCachePath.Empty();
    } else {
        // Holds one path, so a later failure with another file replaces the earlier mark.
        imp.m_incompleteCachePath = path;
    }
    // Also runs after a failed load, on whatever part of the cache was read, but not when the file
    // could not be opened.
    if (imp.m_cacheClearOpt == CC_CLEAR_OLDEST && imp.m_cacheDaysToClear > 0)
        // The cache counts days signed: a larger count must not wrap negative
        // (a threshold in the future would purge every item).
        imp.m_diskCache->purgeOlderThan(std::int32_t(std::min<std::uint32_t>(imp.m_cacheDaysToClear, INT32_MAX)));
}

// ---------------------------------------------------------------- places

CString CConfiguration::getDataFolder()
{
    // Worked out once per local application-data folder and remembered, also
    // when it failed; the folder is looked up again only when the environment
    // names another one (tests do).
    static std::mutex s_lock;
    // These three are read and written under s_lock, and the folder is returned by value, so a
    // caller's copy does not change when the base does.
    static std::string s_base;
    static CString s_folder;
    static bool s_isKnown = false;

    const std::string base = knownFolderPath(KnownFolder::LocalAppData);
    std::lock_guard guard(s_lock);
    // A remembered failure is returned as well, as an empty text, so the warning is not repeated
    // on each call.
    if (s_isKnown && base == s_base)
        return s_folder;
    s_isKnown = true;
    // Recorded before the folder is made, so that a failure is remembered too and not tried again
    // for the same base.
    s_base = base;
    s_folder.Empty();
    if (base.empty()) {
        qWarning("no data folder: the local application-data folder is unknown");
        return s_folder;
    }
    const std::string folder = base + "/Korvane/Data";
    // Mode 0700 gives access to the owner alone.
    if (makeDataFolder(folder, 0700))
        s_folder = CString(folder);
    else
        qWarning("no data folder: %s could not be made", folder.c_str());
    return s_folder;
}

CString CConfiguration::getCfgFilename()
{
    const CString folder = getDataFolder();
    // Passes the missing folder on as an empty path, which serialize reports before it takes the
    // lock.
    return folder.IsEmpty() ? CString() : joinPath(folder, kCfgFileName);
}

CString CConfiguration::getLocalFilename()
{
    // A bare file name, not joined with the data folder as the configuration file's is.
    return "language.txt";
}

const CString& CConfiguration::s_getHelpFilename()
{
    // Static, so the returned reference stays valid after the call.
    static const CString s_name(kHelpFolderName);
    return s_name;
}
