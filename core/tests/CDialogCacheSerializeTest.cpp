// Tests of the cache load/store dialog, offscreen and with real key events: the
// bar follows the transfer, Escape and the close button cancel, Enter does nothing,
// a cancelled store leaves the previous file; and the configuration's loads and
// stores "with dialog" go through it.
#include "CacheTestSupport.h"
#include "GuiTestSupport.h"
#include "ScanFixture.h"

#include <CConfiguration.h>
#include <CDialogCacheSerialize.h>
#include <CHoverButtonEx.h>
#include <CKVDiskCache.h>
#include <CSharedObjectPtr.h>
#include <ITranslateInterface.h>

#include <MessageBoxService.h>

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using scanfixture::CTempDir;

// Reads in binary so that two reads can be compared byte for byte. A file that can't be opened
// gives an empty string, not an error, so a caller that compares contents must first check that
// the first read is not empty.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counts files and subfolders alike, hidden ones included. A folder that can't be opened counts as
// 0, so a check for exactly one entry fails then instead of passing unnoticed.
int entriesIn(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++count;
        ::closedir(dir);
    }
    return count;
}

// Items without children, so a transfer counts one step per item.
void fillCache(CKVDiskCache& cache, int items)
{
    // The index in the path keeps the items distinct, so the cache's item count can be compared
    // with the number asked for.
    for (int i = 0; i < items; ++i)
        cache.addItem(makeItem(("/data/folder" + std::to_string(i) + "/").c_str()));
}

// Stores with a progress object, so the file's header carries the step total.
bool storeWithTotal(CKVDiskCache& cache, const std::string& path)
{
    _CThreadSerializeHelper progress;
    return cache.storeFile(CString(path), &progress);
}

// Holds the worker inside the transfer once `from` items are done, until released
// or cancelled (a guard of 20 s keeps a broken test from hanging).
struct CStepGate {
    // A plain integer that the worker reads, so it must be set before the dialog is opened.
    std::uint64_t m_from = 0;
    // Set by the worker and polled by the test thread; m_isReleased goes the other way. Both are
    // atomic because the two threads touch them at the same time.
    std::atomic<bool> m_isReached{false};
    std::atomic<bool> m_isReleased{false};

    // The returned function keeps a pointer to this gate, so the gate has to exist for as long as
    // the worker may call it.
    CMyThread::CStepHook hook()
    {
        return [this](CMyThread& worker) {
            // With m_from 5, the calls that see 0 to 4 items done pass straight through, and the
            // one that sees 5 is held. Once released, later calls fall through the loop below at
            // once.
            if (worker.getProcessed() < m_from)
                return;
            m_isReached = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The cancel test matters as much as the release: Escape and the close button wait for
            // the worker, so a held worker that ignored the cancel would block them until the
            // guard time ran out.
            while (!m_isReleased && !worker.isCancel() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
};

// The English texts of the two captions, published as the program publishes its table.
class CCaptionTranslator : public ITranslateInterface {
public:
    // Looks for the identifier anywhere in the key, so a key with further text around it still
    // matches. Other keys come back unchanged.
    CString translate(const CString& key) override
    {
        if (key.Find("[ID_DIALOG_CACHE_LOADING]") >= 0)
            return CString("Loading the scan cache...");
        if (key.Find("[ID_DIALOG_CACHE_STORING]") >= 0)
            return CString("Storing the scan cache...");
        return key;
    }
};

class DialogCacheSerializeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is made, so this comes ahead of the
        // dialogs built in the test bodies.
        ensureGuiApplication();
        m_path = m_dir.path() + "/cache.rbf";
        m_published = std::make_unique<CSharedObjectPtr>(static_cast<ITranslateInterface*>(&m_translator),
                                                         kSharedTranslationName);
        // A fatal failure here skips the test body, so the caption checks never run against some
        // other translator.
        ASSERT_EQ(getSharedTranslation(), &m_translator);
    }

    CTempDir m_dir;
    std::string m_path;
    CCaptionTranslator m_translator;
    // Declared after the translator, so it is destroyed first and the published pointer is
    // withdrawn while its target still exists.
    std::unique_ptr<CSharedObjectPtr> m_published;
};

} // namespace

TEST_F(DialogCacheSerializeTest, LoadShowsProgressAndEndsWithOk)
{
    {
        CKVDiskCache source;
        fillCache(source, 10);
        // The total in the header is what lets the later load turn a count of items into a share
        // of the bar.
        ASSERT_TRUE(storeWithTotal(source, m_path));
    }
    CKVDiskCache cache;
    CDialogCacheSerialize dialog(cache, false, CString(m_path), false);
    CStepGate gate;
    gate.m_from = 5;
    // Set before open() so that no step can slip past the gate.
    dialog.worker().setStepHook(gate.hook());
    dialog.open();

    // held halfway: a timer tick shows the part done, and the dialog stays
    ASSERT_TRUE(waitFor([&] { return gate.m_isReached.load(); }));
    ASSERT_TRUE(waitFor([&] { return dialog.progressBar()->value() > 0; }));
    // The worker is held at 5, so the value can't move on between the wait and this check.
    EXPECT_EQ(dialog.progressBar()->value(), 500); // 5 of 10 items
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.progressBar()->maximum(), CDialogCacheSerialize::kProgressRange);
    EXPECT_EQ(dialog.captionLabel()->text(), QStringLiteral("Loading the scan cache..."));
    EXPECT_TRUE(dialog.closeButton()->isVisible());
    EXPECT_TRUE(saveScreenshot(dialog, QStringLiteral("DialogCacheSerialize_loading")));

    // the pointer over the close button shows its hovered image
    CHoverButtonEx* close = dialog.closeButton();
    EXPECT_EQ(close->currentImageIndex(), 0);
    QTest::mouseMove(close, close->rect().center());
    ASSERT_TRUE(waitFor([&] { return close->isHovered(); }, 2000));
    EXPECT_EQ(close->currentImageIndex(), 1);
    EXPECT_TRUE(saveScreenshot(dialog, QStringLiteral("DialogCacheSerialize_close_hovered")));
    // Moves the pointer to the lower left corner, away from the button, to show that the hovered
    // state is also left again.
    QTest::mouseMove(&dialog, QPoint(5, dialog.height() - 5));
    ASSERT_TRUE(waitFor([&] { return !close->isHovered(); }, 2000));

    // Enter during the work does nothing
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.worker().isRunning());

    gate.m_isReleased = true;
    ASSERT_TRUE(waitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), IDOK);
    // The gate only proved the half-way value; the bar must also be full when the dialog closes by
    // itself.
    EXPECT_EQ(dialog.progressBar()->value(), CDialogCacheSerialize::kProgressRange);
    EXPECT_EQ(cache.getItemCount(), 10u);
}

TEST_F(DialogCacheSerializeTest, EscapeCancelsAStoreAndKeepsTheOldFile)
{
    {
        CKVDiskCache old;
        fillCache(old, 2);
        // Two items here against forty in the new cache, so an overwritten file could not have the
        // same bytes.
        ASSERT_TRUE(storeWithTotal(old, m_path));
    }
    const std::string oldBytes = readBytes(m_path);
    ASSERT_FALSE(oldBytes.empty());

    struct Case {
        const char* name;
        bool showClose;
    };
    // The second round runs on the file the first one left, so it also depends on that cancel
    // having kept it. Hiding the button must not take away Escape.
    for (const Case& c : {Case{"with close button", true}, Case{"close button hidden", false}}) {
        SCOPED_TRACE(c.name);
        CKVDiskCache cache;
        fillCache(cache, 40);
        CDialogCacheSerialize dialog(cache, true, CString(m_path), true);
        dialog.setShowCancel(c.showClose);
        CStepGate gate;
        // Stops 3 items into 40, so the cancel lands in the middle of the store.
        gate.m_from = 3;
        dialog.worker().setStepHook(gate.hook());
        dialog.open();
        ASSERT_TRUE(waitFor([&] { return gate.m_isReached.load(); }));
        EXPECT_EQ(dialog.closeButton()->isVisible(), c.showClose);
        EXPECT_TRUE(dialog.captionLabel()->text() == QStringLiteral("Storing the scan cache..."));
        if (c.showClose) {
            EXPECT_TRUE(saveScreenshot(dialog, QStringLiteral("DialogCacheSerialize_storing")));
        }

        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape waits for the worker: when it returns the dialog has ended
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_FALSE(dialog.worker().isRunning());
        EXPECT_FALSE(dialog.worker().getResult());
        EXPECT_EQ(readBytes(m_path), oldBytes);
        // The one entry allowed is cache.rbf itself.
        EXPECT_EQ(entriesIn(m_dir.path()), 1) << "a temporary file was left beside the cache";
    }
}

TEST_F(DialogCacheSerializeTest, CloseButtonCancelsALoadKeepingWhatWasRead)
{
    {
        CKVDiskCache source;
        fillCache(source, 12);
        ASSERT_TRUE(storeWithTotal(source, m_path));
    }
    CKVDiskCache cache;
    CDialogCacheSerialize dialog(cache, false, CString(m_path), false);
    CStepGate gate;
    gate.m_from = 4;
    dialog.worker().setStepHook(gate.hook());
    dialog.open();
    ASSERT_TRUE(waitFor([&] { return gate.m_isReached.load(); }));
    ASSERT_TRUE(dialog.closeButton()->isVisible());
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
    // The load adds items to the cache as it goes and a cancel doesn't take them back: held after
    // 4 of 12, the cache keeps 4. A cancelled store, by contrast, leaves its target as it was.
    EXPECT_EQ(cache.getItemCount(), 4u);
}

TEST_F(DialogCacheSerializeTest, SmallLoadEndsAtTheFirstTickAndWrongFileCancels)
{
    {
        CKVDiskCache source;
        fillCache(source, 1);
        ASSERT_TRUE(storeWithTotal(source, m_path));
    }
    {
        CKVDiskCache cache;
        CDialogCacheSerialize dialog(cache, false, CString(m_path), false);
        EXPECT_EQ(dialog.callModal(), IDOK);
        // No gate holds this worker, so one item may be done before any tick has drawn progress;
        // the bar must still end full.
        EXPECT_EQ(dialog.progressBar()->value(), CDialogCacheSerialize::kProgressRange);
        EXPECT_EQ(cache.getItemCount(), 1u);
    }
    // a file that is not a cache file: Cancel, and the cache is unchanged
    const std::string other = m_dir.path() + "/other.rbf";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // dialog reads it.
    std::ofstream(other) << "not a cache";
    CKVDiskCache cache;
    fillCache(cache, 3);
    CDialogCacheSerialize dialog(cache, false, CString(other), false);
    // A caption set by the caller replaces the translated one, and the check after the run shows
    // it stays.
    dialog.setCaption(CString("Loading the test cache"));
    EXPECT_EQ(dialog.callModal(), IDCANCEL);
    EXPECT_EQ(dialog.captionLabel()->text(), QStringLiteral("Loading the test cache"));
    EXPECT_EQ(cache.getItemCount(), 3u);
}

TEST_F(DialogCacheSerializeTest, ConfigurationLoadsAndStoresUnderTheDialog)
{
    // counts the cache dialogs that are shown
    class CShowCounter : public QObject {
    public:
        int m_shown = 0;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            // A filter on the application sees the events of its widgets, child widgets included,
            // so the cast picks out the dialog itself. Returning false lets the event go on to its
            // receiver.
            if (event->type() == QEvent::Show && dynamic_cast<CDialogCacheSerialize*>(object))
                ++m_shown;
            return false;
        }
    } counter;
    // The configuration makes its dialog internally, where the test has no pointer to it, so the
    // count is taken at the application.
    qApp->installEventFilter(&counter);

    const CString path(m_path);
    {
        CConfiguration cfg;
        cfg.setCacheFilename(path);
        fillCache(cfg.getDiskCache(), 5);
        // The first argument selects storing and the second the dialog, as the three calls in this
        // test show.
        cfg.serializeDiskCache(true, true, true);
    }
    EXPECT_EQ(counter.m_shown, 1);
    ASSERT_TRUE(CKVDiskCache::s_isCacheFile(path));
    CConfiguration loaded;
    loaded.setCacheFilename(path);
    loaded.serializeDiskCache(false, true, true);
    EXPECT_EQ(counter.m_shown, 2);
    EXPECT_EQ(loaded.getDiskCache().getItemCount(), 5u);
    // without the dialog nothing is shown
    loaded.serializeDiskCache(false, false, true);
    EXPECT_EQ(counter.m_shown, 2);
    // The application object outlives this local counter, so the filter is taken off before the
    // counter goes out of scope.
    qApp->removeEventFilter(&counter);
}
