// The results view fed by the real core: a fixture tree scanned by
// CAnalyzeManager and shown on the pages (screenshots of the contents page,
// the drives list, the largest files and folders), selection across refills,
// sort rules, the key table, and deleting through the list.
#include "CColumn.h"
#include "CContentsSwitchWindows.h"
#include "CExtItemSize.h"
#include "CDiskReportViewLD.h"
#include "CReportCells.h"
#include "CReportRecords.h"
#include "CSummarySwitchWindows.h"
#include "CViewDirInfo.h"
#include "COverviewDrive.h"
#include "COverviewFolder.h"
#include "CTextElement.h"
#include "ViewTestSupport.h"

#include <CAnalyzeManager.h>
#include <CKVUtils.h>
#include <CSharedObjectPtr.h>
#include <ITranslateInterface.h>
#include <MessageBoxService.h>
#include <kit/CXTPDockingPane.h>
#include <kit/CXTPDockingPaneManager.h>
#include <shell/PopupMenu.h>
#include <shell/ShellContextMenu.h>
#include <shell/ShellUi.h>

#include <platform/tests/UnprivilegedChild.h>

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// What the pages asked of the analysis view, in order.
class CRecordingEvents : public CViewDirInfo::CViewEvents {
public:
    // Each override appends one short text in call order, with an argument folded into it, so a
    // test can compare the whole sequence with a list of strings, as in "suppress", "delay 3",
    // "unsuppress".
    void navigateTo(const CString& path) override { calls.push_back("navigateTo " + path.str()); }
    void navigateBack() override { calls.push_back("back"); }
    void navigateUp() override { calls.push_back("up"); }
    void navigateForward() override { calls.push_back("forward"); }
    void refreshWithLocalCache() override { calls.push_back("refreshLocal"); }
    void refresh() override { calls.push_back("refresh"); }
    void cancel() override { calls.push_back("cancel"); }
    // The seconds are cut to a whole number, so a delay of 3.0 is recorded as "delay 3" and a
    // fraction would be lost.
    void delayCacheNotify(float seconds) override { calls.push_back("delay " + std::to_string(int(seconds))); }
    // The flag becomes one of two words, which lets a test check that a suppression is lifted
    // again and in which order.
    void suppressCacheNotify(bool suppress) override { calls.push_back(suppress ? "suppress" : "unsuppress"); }
    std::vector<std::string> calls;
};

// A translator with a fixed table, so that the titles and sentences the tests compare do not
// depend on language files or on the language of the machine.
class CEnglish : public ITranslateInterface {
public:
    // Accepts a bare identifier or one in square brackets within a longer text. An identifier
    // missing from the table comes back as itself, so an untranslated text shows up as its key
    // instead of as an empty string.
    CString translate(const CString& key) override
    {
        const int open = key.Find('[');
        const int close = key.Find(']');
        // For "[ID_OVERVIEW_FILES]" the brackets are at 0 and 18, so Mid(1, 17) gives
        // ID_OVERVIEW_FILES. Find gives -1 for a bracket that is not there, and then the whole key
        // is looked up.
        const CString id = open >= 0 && open < close ? key.Mid(open + 1, close - open - 1) : key;
        const auto found = m_texts.find(id);
        return found == m_texts.end() ? id : found->second;
    }
    // Texts with %1 are templates whose place is filled by the caller; the tests on unreadable
    // folders compare the filled sentences word for word, so a change here has to be made there as
    // well.
    std::map<CString, CString> m_texts = {
        {"ID_REPORTVIEW_NAME_COLUMN", "Name"},         {"ID_REPORTVIEW_SIZE_COLUMN", "Size"},
        {"ID_REPORTVIEW_TYPE_COLUMN", "Type"},         {"ID_REPORTVIEW_DATEMODIFIED_COLUMN", "Date Created"},
        {"ID_REPORTVIEW_VOLUME", "Volume"},            {"ID_REPORTVIEW_CAPACITY", "Capacity"},
        {"ID_REPORTVIEW_FREE", "Free"},                {"ID_REPORTVIEW_RELATIVESIZE_COLUMN", "Used"},
        {"ID_REPORTVIEW_ACTIONS", "Actions"},          {"ID_REPORTVIEW_FILENAME_COLUMN", "File Name"},
        {"ID_REPORTVIEW_LOCATION_COLUMN", "Location"}, {"ID_REPORTVIEW_DIRNAME_COLUMN", "Folder"},
        {"ID_REPORTVIEW_FOLDERSIZE_COLUMN", "Folder Size"}, {"ID_REPORTVIEW_AVGFILESIZE_COLUMN", "Avg File Size"},
        {"ID_REPORTVIEW_NUMBEROFFILES_COLUMN", "Files"}, {"ID_REPORTVIEW_HEADER_SUMMARY", "All drives"},
        {"ID_REPORTVIEW_SUMMARY", "Summary"},          {"ID_REPORTVIEW_CONTENTS", "Contents"},
        {"ID_REPORTVIEW_LARGEST_DIRS_TAB", "Largest Folders"}, {"ID_REPORTVIEW_LARGEST_FILES_TAB", "Largest Files"},
        {"ID_REPORTVIEW_ACTION_CLEANUP", "Clean up"},  {"ID_REPORTVIEW_ACTION_TOOLS", "Tools"},
        {"ID_ITEM_TYPE_UNRECOGNIZED", "Unknown"},      {"ID_EXTENSION_LINK", "Link"},
        {"ID_OVERVIEW_FOLDER_DISK_COMP", "Folder to disk comparison"},
        {"ID_OVERVIEW_THIS_FOLDER", "This Folder"},    {"ID_OVERVIEW_OTHER_FOLDERS", "Other Folders"},
        {"ID_OVERVIEW_FREE_SPACE", "Free Space"},      {"ID_OVERVIEW_SUBFOLDERS", "Subfolders:"},
        {"ID_OVERVIEW_FILES", "Files:"},               {"ID_OVERVIEW_AVG_FILE_SIZE", "Avg File Size:"},
        {"ID_OVERVIEW_FOLDER_SUMMARY", "Folder Summary"},
        {"ID_UNREAD_FOLDER_TOOLTIP", "This folder could not be read: %1."},
        {"ID_UNREAD_FOLDER_OPENED", "This folder could not be read: %1. What it holds is not counted."},
        {"ID_UNREAD_REASON_ACCESS_DENIED", "you have no permission to open it"},
        {"ID_OVERVIEW_UNREAD_FOLDERS", "(%1 could not be read)"},
    };
};

// Creates the parent folders as needed and writes exactly the given number of bytes. An existing
// file is truncated first, so a second call with another size replaces the content; the refill
// tests use this to make a file grow in place.
void writeFile(const fs::path& path, std::size_t bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(bytes, 'k');
    out.write(block.data(), std::streamsize(block.size()));
}

// The form with a trailing "/" in which most tests hand a folder to the scan. Rows of the lists
// carry their paths without it, so expected row paths are built from the plain fs::path.
std::string slashed(const fs::path& path)
{
    return path.string() + "/";
}

// The application comes before any widget of a fixture.
struct CApplicationFirst {
    // Base classes are constructed before the members, so the QApplication exists by the time the
    // fixture's QMainWindow member is made. Qt does not allow a widget to be constructed without
    // it; SetUp would be too late.
    CApplicationFirst() { ensureViewApplication(); }
};

// A fixture tree, the results view in a frame with its panes, and the recorder.
class ResultsViewTest : public ::testing::Test, private CApplicationFirst {
protected:
    // Builds the tree first, then the frame with its docked pages, and last replaces the three
    // ways out of the process: the delete question, the message box and the opening of URLs. No
    // test therefore waits for a dialog or starts another program.
    void SetUp() override
    {
        ensureViewApplication();
        // Pins number formatting to one locale, so the figures do not vary with the settings of
        // the machine; TearDown takes the override back.
        CKVUtils::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The translator is published under its shared name before the pages are created, because
        // column captions and pane titles are looked up through it.
        m_published = std::make_unique<CSharedObjectPtr>(static_cast<ITranslateInterface*>(&m_english),
                                                         kSharedTranslationName);
        m_root = fs::path(m_tmp.path().toStdString()) / "fixture";
        // The sizes are chosen for a known order: alpha 310000 with its sub-folder, a.bin 200000,
        // beta 50000, zeta.txt 50000, Gamma 5000 and Mid.png 1000, together 616000 bytes. Several
        // tests rely on these numbers and on there being six entries at the top.
        writeFile(m_root / "alpha" / "big.dat", 300000);
        writeFile(m_root / "alpha" / "sub" / "inner.dat", 10000);
        writeFile(m_root / "beta" / "b1.log", 20000);
        writeFile(m_root / "beta" / "b2.log", 30000);
        // The capital letters in Gamma and Mid.png are there for the sort test: a comparison by
        // bytes would put them before the lower-case names.
        writeFile(m_root / "Gamma" / "g.txt", 5000);
        writeFile(m_root / "a.bin", 200000);
        writeFile(m_root / "zeta.txt", 50000);
        writeFile(m_root / "Mid.png", 1000);

        m_manager.InstallDockingPanes(&m_frame);
        m_view = new CViewDirInfo(&m_frame); // a child of the frame
        m_frame.setCentralWidget(m_view);
        m_manager.HideClient(true); // the panes fill the frame, as the control's frame has them
        // The view gets the docking manager before createPages, since the pages are placed in
        // panes that the manager looks after.
        m_view->setDockingManager(&m_manager);
        m_view->createPages();
        // With false the view does not own the recorder, which is a member of the fixture and must
        // not be deleted by the view.
        m_view->setEvents(&m_events, false);
        m_frame.resize(960, 640);
        m_frame.show();
        // The setter hands back the handler that was installed before, which is kept for TearDown.
        // The new one notes the question and answers with m_confirm, read at the time of the
        // question, so a test can refuse first and agree later.
        m_previousConfirmer = KvSetDeleteConfirmer([this](const CDeleteConfirmation& question) {
            m_questions.push_back(question);
            return m_confirm;
        });
        // Answers with the default for the kind of box and keeps its text, so that an error the
        // shell reports can be checked instead of blocking the run in a modal dialog.
        m_previousMessageBox = KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return KvMessageBoxDefaultAnswer(request.type);
        });
        // Returning true reports the URL as opened; the tests then compare the noted URLs with
        // what they expect.
        m_previousOpener = KvSetShellUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    // The handlers are process-wide and capture this fixture, so they have to be put back before
    // it is destroyed; otherwise a later test would call into a dead object.
    void TearDown() override
    {
        KvSetDeleteConfirmer(m_previousConfirmer);
        KvSetShellUrlOpener(m_previousOpener);
        KvSetMessageBoxHandler(m_previousMessageBox);
        // The menu trackers set by the tests capture local variables by reference. Clearing the
        // static tracker here keeps it from outliving them, also when a fatal assertion ends a
        // test early.
        CDiskReportView::setMenuTracker({});
        // The published pointer refers to m_english, so it is withdrawn while that member still
        // exists.
        m_published.reset();
        CKVUtils::setNumberLocale(std::nullopt);
    }

    // Scans the path with the real core and hands the result to the view.
    void show(CAnalyzeManager& analysis, const std::string& path)
    {
        // An empty path asks for the list of drives instead of a folder. Calling this again with
        // the same analysis object scans afresh, which is how the tests bring changes on disk into
        // the view.
        analysis.createAnalyze(CString(path));
        m_view->update(analysis, true, false);
        QApplication::processEvents();
    }
    CDiskReportView* contentsList() { return m_view->getContentsPage()->getContentsList(); }
    // Reads the paths in the order of the rows on display, so the result reflects the current
    // sorting and not the order in which records were added.
    static std::vector<std::string> rowPaths(CDiskReportView* list)
    {
        std::vector<std::string> paths;
        CXTPReportRows* rows = list->getReportControl()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            paths.push_back(dynamic_cast<CMyRecordBase*>(rows->GetAt(i)->GetRecord())->getPath().str());
        return paths;
    }
    // Returns -1 for a path that is not listed. The comparison is exact, so a folder must be given
    // without a trailing "/".
    static int rowOf(CDiskReportView* list, const std::string& path)
    {
        const std::vector<std::string> paths = rowPaths(list);
        const auto at = std::find(paths.begin(), paths.end(), path);
        return at == paths.end() ? -1 : int(at - paths.begin());
    }
    static std::string selectedPath(CDiskReportView* list)
    {
        CMyRecordBase* record = list->getSelectedRecord();
        return record ? record->getPath().str() : std::string("<none>");
    }
    // The key is the identity of a column, which findColumn turns into the column object. Setting
    // the sort column is followed by Populate, which rebuilds the rows in the new order.
    static void sortBy(CDiskReportView* list, std::uint64_t key, bool ascending)
    {
        list->getReportControl()->GetColumns()->SetSortColumn(list->findColumn(key), ascending);
        list->getReportControl()->Populate();
    }
    // Brings a pane to the front and lets its layout and painting happen, so that visibility
    // checks and screenshots see the finished state. The tests use 3 for the summary, 4 for the
    // contents, 5 for the largest folders and 6 for the largest files.
    void showPane(int id)
    {
        m_manager.ShowPane(UINT(id), true);
        QApplication::processEvents();
    }

    // Declared first and so destroyed last: the folder on disk is removed only after the view and
    // the other members are gone.
    QTemporaryDir m_tmp;
    fs::path m_root;
    CEnglish m_english;
    std::unique_ptr<CSharedObjectPtr> m_published;
    // The frame owns the view as its child, which is why m_view is a plain pointer that the
    // fixture does not delete.
    QMainWindow m_frame;
    CXTPDockingPaneManager m_manager;
    CViewDirInfo* m_view = nullptr;
    CRecordingEvents m_events;
    // The answer to the next delete question; agreeing is the default, so only a test of the
    // refusal has to change it.
    bool m_confirm = true;
    std::vector<CDeleteConfirmation> m_questions;
    std::vector<QUrl> m_opened;
    KvDeleteConfirmer m_previousConfirmer;
    KvUrlOpener m_previousOpener;
    KvMessageBoxHandler m_previousMessageBox;
    std::vector<std::string> m_messages; // what the shell reported
};

} // namespace

TEST_F(ResultsViewTest, ScannedFolderOnEveryPage)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));

    // contents: sub-folders and files of the folder, largest first
    CDiskReportView* contents = contentsList();
    EXPECT_TRUE(m_view->getContentsPage()->isContentsShown());
    const std::vector<std::string> paths = rowPaths(contents);
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths.front(), (m_root / "alpha").string());
    EXPECT_EQ(selectedPath(contents), (m_root / "alpha").string()); // a new path selects the first row
    // Column 0 holds the name and column 1 the size cell, which also carries the entry's share of
    // the folder.
    auto* firstSize = dynamic_cast<CExtItemSize*>(contents->getReportControl()->GetRows()->GetAt(0)->GetRecord()->GetItem(1));
    ASSERT_NE(firstSize, nullptr);
    // alpha counts its whole subtree: 300000 for big.dat and 10000 for sub/inner.dat.
    EXPECT_EQ(firstSize->getValue(), 310000u);
    EXPECT_NEAR(firstSize->getFraction(), 310000.0 / 616000.0, 1e-9);

    // the date column shows the creation time (the cells' own test has which) in the locale's full form
    const fs::path dated = m_root / "zeta.txt";
    const auto mtime = QDateTime::fromSecsSinceEpoch(1700000000);
    ASSERT_TRUE(QFile(QString::fromStdString(dated.string())).open(QIODevice::ReadWrite));
    {
        QFile file(QString::fromStdString(dated.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Gives the file a modification time far from its creation, so the two times differ. The
        // check below compares the caption with the time the cell itself holds and so does not
        // depend on which of them was read.
        ASSERT_TRUE(file.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    // The list is filled again after the change on disk, and the row of zeta.txt is looked up
    // afresh, since its index and its record may be others than before.
    show(analysis, slashed(m_root));
    CXTPReportRecord* zeta = contents->getReportControl()->GetRows()->GetAt(rowOf(contents, dated.string()))->GetRecord();
    auto* date = dynamic_cast<CColumnLastModification*>(zeta->GetItem(3));
    ASSERT_NE(date, nullptr);
    // The caption is asked for before getTime, because the time is filled in when the cell is
    // resolved; the other way round would compare with an unresolved value.
    const std::string shown = date->GetCaption(nullptr).str(); // resolves the cell
    EXPECT_EQ(shown, QLocale().toString(QDateTime::fromSecsSinceEpoch(date->getTime()), QLocale::LongFormat).toStdString());

    // largest folders: never the analysed folder itself
    const std::vector<std::string> dirs = rowPaths(m_view->getLargestDirsList());
    EXPECT_FALSE(dirs.empty());
    // Both spellings are ruled out, because the folder was handed to the scan with a trailing "/"
    // while rows carry paths without one.
    for (const std::string& dir : dirs) {
        EXPECT_NE(dir, m_root.string());
        EXPECT_NE(dir, slashed(m_root));
    }
    EXPECT_EQ(dirs.front(), (m_root / "alpha").string());
    // largest files: biggest first, with their folders as locations
    const std::vector<std::string> files = rowPaths(m_view->getLargestFilesList());
    ASSERT_GE(files.size(), 3u);
    // This list reaches below the top level: big.dat with 300000 bytes lies inside alpha and still
    // comes before a.bin with 200000.
    EXPECT_EQ(files[0], (m_root / "alpha" / "big.dat").string());
    EXPECT_EQ(files[1], (m_root / "a.bin").string());
    EXPECT_EQ(m_view->getLargestFilesList()->getReportControl()->GetRows()->GetAt(0)->GetRecord()->GetItem(1)->GetCaption(nullptr).str(),
              (m_root / "alpha").string());

    // the summary page shows the folder page with this folder's figures
    CSummarySwitchWindows* summary = m_view->getSummaryPage();
    EXPECT_EQ(summary->getShownChild(), summary->getFolderPage());
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // node name begins with the folder's path, whatever follows it.
    EXPECT_EQ(m_view->getNodeName().str().rfind(m_root.string(), 0), 0u);

    showPane(4);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_contents_of_folder"));
    showPane(6);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_largest_files"));
    showPane(5);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_largest_folders"));
    showPane(3);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_summary_of_folder"));
}

TEST_F(ResultsViewTest, UnreadableFolderIsMarkedCountedAndSaysWhyWhenOpened)
{
    // a folder its reader may not open: the scan runs with nobody's file rights
    // (root passes over permission bits), the view shows the result here
    writeFile(m_root / "locked" / "secret.dat", 40000);
    // QTemporaryDir makes its folder accessible to the owner alone. The unprivileged scan has to
    // pass through it to reach the fixture, or the whole tree would be unreadable and not just
    // "locked".
    ASSERT_EQ(::chmod(m_tmp.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod((m_root / "locked").c_str(), 0), 0);
    // Only the scan runs with reduced file rights; the result says whether those rights could be
    // taken on at all, which the test tells apart from a failed expectation.
    auto scanUnprivileged = [](CAnalyzeManager& analysis, const std::string& path) {
        return runWithUnprivilegedFiles([&] { analysis.createAnalyze(CString(path)); });
    };
    CAnalyzeManager analysis;
    // The result is kept and checked only after the permissions are back. A fatal assertion leaves
    // the test at once, and the temporary folder would then still hold a directory that an
    // ordinary user cannot empty.
    const bool isScanned = scanUnprivileged(analysis, slashed(m_root));
    ::chmod((m_root / "locked").c_str(), 0755); // the folder goes with the fixture
    ASSERT_TRUE(isScanned) << "no unprivileged rights to scan with";
    m_view->update(analysis, true, false);
    QApplication::processEvents();

    // the row of the folder is marked, with why as its tooltip; the others are not
    CDiskReportView* contents = contentsList();
    CXTPReportControl* control = contents->getReportControl();
    const int lockedRow = rowOf(contents, (m_root / "locked").string());
    const int alphaRow = rowOf(contents, (m_root / "alpha").string());
    ASSERT_GE(lockedRow, 0);
    ASSERT_GE(alphaRow, 0);
    auto nameCell = [&](int row) {
        // Gives null when the cell in the name column is of another type, which is checked for
        // both rows before the cells are used.
        return dynamic_cast<CMyTextItem*>(control->GetRows()->GetAt(row)->GetRecord()->GetItem(0));
    };
    ASSERT_TRUE(nameCell(lockedRow) && nameCell(alphaRow));
    EXPECT_TRUE(nameCell(lockedRow)->isUnread());
    EXPECT_FALSE(nameCell(alphaRow)->isUnread());
    const QString tooltip = control->model()->data(control->model()->index(lockedRow, 0), Qt::ToolTipRole).toString();
    // The sentence is the tooltip template with the text for denied access put in place of %1. A
    // folder that was read has its plain name as the tooltip, as the check on alpha shows.
    EXPECT_EQ(tooltip, QStringLiteral("This folder could not be read: you have no permission to open it."));
    EXPECT_EQ(control->model()->data(control->model()->index(alphaRow, 0), Qt::ToolTipRole).toString(),
              QStringLiteral("alpha"));
    // it adds nothing, as a folder that could not be read
    for (const CAnalyzeManager::CTreeNode* child : analysis.getAnalyze().m_children) {
        // The children of the root carry full paths in m_name, so the comparison is with the whole
        // path and not with "locked".
        if (child->m_name.str() == (m_root / "locked").string()) {
            EXPECT_EQ(std::uint64_t(child->m_size), 0u);
        }
    }

    // the folder summary counts it
    CSummarySwitchWindows* summary = m_view->getSummaryPage();
    ASSERT_EQ(summary->getShownChild(), summary->getFolderPage());
    auto* subFolders = dynamic_cast<CTextElement*>(summary->getFolderPage()->getUIElements()->find("Number_subfolders"));
    ASSERT_NE(subFolders, nullptr);
    // The folder total is taken from the analysis, and only the remark in brackets is spelled out:
    // one unreadable folder fills %1 in "(%1 could not be read)".
    EXPECT_EQ(subFolders->getText().str(),
              std::to_string(std::uint32_t(analysis.getAnalyze().m_folderCount)) + " (1 could not be read)");
    // The label does not exist until a list needs it, hence the check for null here, while further
    // down the same label is expected to be hidden.
    EXPECT_EQ(contents->findChild<QLabel*>("UnreadFolderNotice"), nullptr); // the shown folder was read

    showPane(4);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_unreadable_folder"));
    showPane(3);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_unreadable_folder_summary"));

    // opened, it says why instead of showing empty lists
    CAnalyzeManager opened;
    // The folder was made readable again after the first scan, so its permissions are taken away
    // once more for the scan that opens it directly.
    ASSERT_EQ(::chmod((m_root / "locked").c_str(), 0), 0);
    const bool isOpened = scanUnprivileged(opened, slashed(m_root / "locked"));
    ::chmod((m_root / "locked").c_str(), 0755);
    ASSERT_TRUE(isOpened);
    m_view->update(opened, true, false);
    QApplication::processEvents();
    showPane(4);
    const QLabel* notice = contents->findChild<QLabel*>("UnreadFolderNotice");
    ASSERT_NE(notice, nullptr);
    // isVisible is true only when all the parents are shown too, so the contents pane has to be
    // brought to the front first.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              QStringLiteral("This folder could not be read: you have no permission to open it. What it holds is not counted."));
    const QLabel* largestNotice = m_view->getLargestFilesList()->findChild<QLabel*>("UnreadFolderNotice");
    ASSERT_NE(largestNotice, nullptr);
    // The largest files need not be the pane in front, and isVisible would then be false for the
    // label whatever its own state. isHidden tells whether the label itself was hidden.
    EXPECT_FALSE(largestNotice->isHidden());
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_unreadable_folder_opened"));

    // a folder that is read again hides the notice
    show(analysis, slashed(m_root));
    // The label stays alive when the list is filled again and is only hidden, so the pointer taken
    // above can still be used.
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(ResultsViewTest, DrivesListWithItsSummaryRowLast)
{
    CAnalyzeManager analysis;
    show(analysis, "");
    ASSERT_TRUE(m_view->getContentsPage()->isDrivesShown());
    CDiskReportView* drives = m_view->getContentsPage()->getDrivesList();
    CXTPReportRows* rows = drives->getReportControl()->GetRows();
    ASSERT_GE(rows->GetCount(), 2); // at least "/" and the summary
    std::uint64_t capacity = 0, free = 0;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* record = dynamic_cast<CMyRecordDrives*>(rows->GetAt(i)->GetRecord());
        ASSERT_NE(record, nullptr);
        // The totals are added up from the drive rows alone; counting the summary row as well
        // would double them.
        if (!record->isSummary()) {
            capacity += record->getCapacity();
            free += record->getFree();
            // a drive row carries its root path, never its parsed display name
            EXPECT_EQ(record->getPath().str().back(), '/');
            EXPECT_FALSE(record->isDeletable());
        }
    }
    auto* summary = dynamic_cast<CMyRecordDrives*>(rows->GetAt(rows->GetCount() - 1)->GetRecord());
    ASSERT_TRUE(summary && summary->isSummary());
    EXPECT_EQ(summary->getCapacity(), capacity);
    EXPECT_EQ(summary->getFree(), free);
    EXPECT_FALSE(summary->isItem());
    // The four cells match the four column keys sorted by below.
    EXPECT_EQ(summary->GetItemCount(), 4); // no actions cell

    // The summary has to stay at the bottom in both directions, so it cannot simply take part in
    // the comparison: a summary that sorted as the largest value would be last when ascending but
    // first when descending.
    for (std::uint64_t key : {1u, 9u, 10u, 3u})
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << "key " << key << (ascending ? " ascending" : " descending"));
            sortBy(drives, key, ascending);
            auto* last = dynamic_cast<CMyRecordDrives*>(rows->GetAt(rows->GetCount() - 1)->GetRecord());
            EXPECT_TRUE(last && last->isSummary());
        }
    sortBy(drives, 9, false);
    showPane(4);
    EXPECT_TRUE(saveViewScreenshot(m_frame, "results_drives_list"));

    // the summary row is never opened; a drive row navigates to its root
    CMyRecordBase* first = dynamic_cast<CMyRecordBase*>(rows->GetAt(0)->GetRecord());
    // Opening the summary comes first, while the recorder is still empty, so that the single call
    // found afterwards can only stem from the drive row.
    drives->openRecord(summary);
    EXPECT_TRUE(m_events.calls.empty());
    drives->openRecord(first);
    ASSERT_EQ(m_events.calls.size(), 1u);
    EXPECT_EQ(m_events.calls[0], "navigateTo " + first->getPath().str());
    // the summary row selected: no selection path
    m_manager.ShowPane(4, true);
    // After sorting, the summary is still the last row, so its index is one less than the count.
    // The contents pane was activated before, because the selection path depends on the active
    // pane.
    CDiskReportView::selectReportRow(*drives->getReportControl(), rows->GetCount() - 1, nullptr);
    EXPECT_EQ(m_view->getSelectionPath(), CString());
}

TEST_F(ResultsViewTest, FoldersSortBeforeFilesByName)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    sortBy(contents, 1, true);
    // Without the rule for folders a.bin would come before alpha, as "." sorts before "l", and a
    // comparison by bytes would put Gamma ahead of alpha.
    const std::vector<std::string> expected = {(m_root / "alpha").string(), (m_root / "beta").string(),
                                               (m_root / "Gamma").string(), (m_root / "a.bin").string(),
                                               (m_root / "Mid.png").string(), (m_root / "zeta.txt").string()};
    EXPECT_EQ(rowPaths(contents), expected); // folders first, names without regard to case
    sortBy(contents, 1, false);
    // Descending order is the exact mirror, so the files come before the folders: zeta.txt,
    // Mid.png, a.bin, Gamma, beta, alpha.
    const std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(rowPaths(contents), reversed);
}

TEST_F(ResultsViewTest, SelectionKeptAcrossRefills)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    const std::string zeta = (m_root / "zeta.txt").string();
    CDiskReportView::selectReportRow(*contents->getReportControl(), rowOf(contents, zeta), nullptr);
    ASSERT_EQ(selectedPath(contents), zeta);

    // the same folder again, zeta now elsewhere in the order: still selected by its path
    writeFile(m_root / "zz_large.dat", 900000);
    show(analysis, slashed(m_root));
    // The new file of 900000 bytes goes to the top and pushes the others down by one:
    // zz_large.dat, alpha, a.bin, beta, zeta.txt. A selection kept by index would now be on beta.
    EXPECT_EQ(rowOf(contents, zeta), 4);
    EXPECT_EQ(selectedPath(contents), zeta);

    // zeta gone: the row at its old index
    const int oldIndex = rowOf(contents, zeta);
    fs::remove(zeta);
    show(analysis, slashed(m_root));
    // With zeta.txt gone from index 4, Gamma moves up into its place and is selected.
    EXPECT_EQ(selectedPath(contents), rowPaths(contents)[std::size_t(oldIndex)]);

    // the last row selected and removed: the new last row
    const std::vector<std::string> before = rowPaths(contents);
    CDiskReportView::selectReportRow(*contents->getReportControl(), int(before.size()) - 1, nullptr);
    fs::remove(before.back());
    show(analysis, slashed(m_root));
    // Mid.png was last at index 5; after its removal that index is past the end, so the selection
    // falls back to Gamma, the new last row.
    EXPECT_EQ(selectedPath(contents), rowPaths(contents).back());

    // another folder: its first row
    show(analysis, slashed(m_root / "beta"));
    // A different folder does not inherit the old index: b2.log, the larger of the two files in
    // beta, is selected as the first row.
    EXPECT_EQ(selectedPath(contents), rowPaths(contents).front());
}

// What a widget was asked to paint (the union of the regions).
class CPaintRegion : public QObject {
public:
    // Starts collecting at construction, so it is made only after earlier paints have been dealt
    // with. Qt drops the filter by itself when this object is destroyed.
    explicit CPaintRegion(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // False passes the event on, so the widget still paints as usual and is merely observed.
        return false;
    }
    QRegion region;

private:
    QWidget* m_widget;
};

// Handling one event can post others, such as a layout that asks for a repaint, so a single pass
// may leave paints pending. Three passes let these follow-ups arrive before a test starts or ends
// its watch.
void settlePaints()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST_F(ResultsViewTest, ARefillWhoseSizesAloneChangedKeepsItsRecordsAndDrawsOnlyTheSizeColumn)
{
    // The contents pane is put in front first, since a hidden viewport gets no paint events and
    // there would be nothing to measure.
    showPane(4);
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    CMyReportControl* control = contents->getReportControl();
    settlePaints();
    const std::string beta = (m_root / "beta").string(), zeta = (m_root / "zeta.txt").string();
    const int betaRow = rowOf(contents, beta);
    ASSERT_GE(betaRow, 0);
    // The addresses of the records are remembered, so that the check after the refill is one of
    // identity: an equal but newly made record would fail it.
    std::vector<CXTPReportRecord*> records;
    for (int i = 0; i < control->GetRows()->GetCount(); ++i)
        records.push_back(control->GetRows()->GetAt(i)->GetRecord());
    CXTPReportRecordItem* betaName = records[std::size_t(betaRow)]->GetItem(0);

    // beta grows in place (still below a.bin, above zeta; a file in it grows, so the folder's
    // times stay): every share changes, as the root grew
    writeFile(m_root / "beta" / "b1.log", 90000);
    // Watching begins before the refill and after the first paints have settled, so the region
    // holds only what the refill caused.
    CPaintRegion painted(control->viewport());
    show(analysis, slashed(m_root));
    settlePaints();
    // The order must be unchanged for the comparison by index that follows. beta now has 120000
    // bytes, still between a.bin with 200000 and zeta.txt with 50000.
    ASSERT_EQ(rowOf(contents, beta), betaRow);
    for (int i = 0; i < control->GetRows()->GetCount(); ++i)
        EXPECT_EQ(control->GetRows()->GetAt(i)->GetRecord(), records[std::size_t(i)]) << "row " << i << " replaced";
    EXPECT_EQ(records[std::size_t(betaRow)]->GetItem(0), betaName) << "the name cell made again";
    const auto* betaSize = dynamic_cast<CExtItemSize*>(records[std::size_t(betaRow)]->GetItem(1));
    const auto* zetaSize =
        dynamic_cast<CExtItemSize*>(control->GetRows()->GetAt(rowOf(contents, zeta))->GetRecord()->GetItem(1));
    ASSERT_TRUE(betaSize && zetaSize);
    // The root grew by 70000 bytes, from 616000 to 686000. Even zeta.txt, whose own size did not
    // change, therefore has a smaller share than before and must be drawn again.
    const double rootSize = double(std::uint64_t(analysis.getAnalyze().m_size));
    EXPECT_EQ(betaSize->getValue(), 120000u);
    EXPECT_DOUBLE_EQ(betaSize->getFraction(), 120000.0 / rootSize);
    EXPECT_DOUBLE_EQ(zetaSize->getFraction(), 50000.0 / rootSize);

    // Only the left and right edges of this cell are used. The painted area may span many rows, as
    // all the shares changed, but it must not be wider than the size column.
    const QRect sizeCell = control->GetItemRect(control->GetRows()->GetAt(betaRow), contents->findColumn(3));
    ASSERT_FALSE(painted.region.isEmpty());
    const QRect box = painted.region.boundingRect();
    EXPECT_GE(box.left(), sizeCell.left()) << "drawn left of the size column";
    EXPECT_LE(box.right(), sizeCell.right()) << "drawn right of the size column";
}

TEST_F(ResultsViewTest, KeysReachTheAnalysisView)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    std::vector<bool> nextPages, previousPages;
    // The page handlers do not go through the recorder, so the calls of Ctrl+Tab and
    // Ctrl+Shift+Tab are gathered in vectors of their own.
    m_view->setNextPageHandler([&](bool value) { nextPages.push_back(value); });
    m_view->setPreviousPageHandler([&](bool value) { previousPages.push_back(value); });
    CMyReportControl* control = contents->getReportControl();
    control->setFocus();
    CDiskReportView::selectReportRow(*control, rowOf(contents, (m_root / "beta").string()), nullptr);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* call;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, "back"},   {Qt::Key_Left, Qt::AltModifier, "back"},
        {Qt::Key_Up, Qt::AltModifier, "up"},           {Qt::Key_Right, Qt::AltModifier, "forward"},
        {Qt::Key_F5, Qt::NoModifier, "refreshLocal"},  {Qt::Key_R, Qt::ControlModifier, "refreshLocal"},
        {Qt::Key_Escape, Qt::NoModifier, "cancel"},
    };
    // The recorder is emptied for each key, so the count of one shows that a key triggers its
    // action exactly once and nothing besides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        m_events.calls.clear();
        QTest::keyClick(control, c.key, c.modifiers);
        ASSERT_EQ(m_events.calls.size(), 1u);
        EXPECT_EQ(m_events.calls[0], c.call);
    }
    // Enter on a folder goes into it; on a file it opens the file, and only then
    CDiskReportView::selectReportRow(*control, rowOf(contents, (m_root / "beta").string()), nullptr);
    m_events.calls.clear();
    QTest::keyClick(control, Qt::Key_Return);
    ASSERT_EQ(m_events.calls.size(), 1u);
    EXPECT_EQ(m_events.calls[0], "navigateTo " + (m_root / "beta").string());
    const std::string file = (m_root / "a.bin").string();
    CDiskReportView::selectReportRow(*control, rowOf(contents, file), nullptr);
    // Also shows that none of the keys pressed so far has opened anything.
    EXPECT_TRUE(m_opened.empty()); // selecting opens nothing
    QTest::keyClick(control, Qt::Key_Return);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], KvUrlOfPath(file));
    // a double click opens as well
    const QRect cell = control->GetItemRect(control->GetFocusedRow(), contents->findColumn(1));
    QTest::mouseDClick(control->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(m_opened.size(), 2u);
    // the list edits no cell in place: neither the double click nor F2 nor
    // clicks on the focused cell open an editor
    QTest::keyClick(control, Qt::Key_F2);
    QTest::mouseClick(control->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseClick(control->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // An in-place editor would be a line edit inside the viewport, so finding none there means
    // that no editor was opened.
    EXPECT_TRUE(control->viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_FALSE(control->IsAllowEdit());
    for (int column = 0; column < control->GetModel()->columnCount(); ++column)
        EXPECT_FALSE(control->GetModel()->flags(control->currentIndex().siblingAtColumn(column)) & Qt::ItemIsEditable);

    QTest::keyClick(control, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // One key press gives one call, with false as its argument; a key handled twice would leave
    // two entries here.
    EXPECT_EQ(nextPages, std::vector<bool>{false});
    EXPECT_EQ(previousPages, std::vector<bool>{false});
}

TEST_F(ResultsViewTest, DeletingAFolderWithALinkOutsideRemovesOnlyTheFolder)
{
    // A sibling of the scanned tree inside the temporary folder: it does not appear in the list,
    // yet it is cleaned up together with the fixture.
    const fs::path outside = m_root.parent_path() / "outside";
    writeFile(outside / "keep.txt", 100);
    const fs::path victim = m_root / "victim";
    writeFile(victim / "inner.txt", 100);
    fs::create_directory_symlink(outside, victim / "link");

    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    CMyReportControl* control = contents->getReportControl();
    control->setFocus();
    const int victimRow = rowOf(contents, victim.string());
    ASSERT_GE(victimRow, 0);
    CDiskReportView::selectReportRow(*control, victimRow, nullptr);

    // refused: nothing changes
    m_confirm = false;
    QTest::keyClick(control, Qt::Key_Delete);
    ASSERT_EQ(m_questions.size(), 1u);
    // One question is asked for the folder as a whole; inner.txt and the link within it are not
    // listed.
    EXPECT_EQ(m_questions[0].paths, std::vector<std::string>{victim.string()});
    EXPECT_NE(m_questions[0].text.find(victim.string()), std::string::npos); // names the full path
    EXPECT_TRUE(m_questions[0].hasFolder);
    EXPECT_TRUE(fs::exists(victim / "inner.txt"));
    EXPECT_EQ(rowOf(contents, victim.string()), victimRow);

    // confirmed: the folder and the link go, what the link points at stays
    m_confirm = true;
    m_events.calls.clear();
    QTest::keyClick(control, Qt::Key_Delete);
    // symlink_status does not follow links, so a link left behind at this path would count as
    // existing even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // The row disappears without another scan, as the list takes it out itself.
    EXPECT_EQ(rowOf(contents, victim.string()), -1);
    // The notifications are suppressed, then delayed, and then let through again, in this order;
    // no refresh is asked of the analysis view.
    EXPECT_EQ(m_events.calls, (std::vector<std::string>{"suppress", "delay 3", "unsuppress"}));
    // The selection stays at the same index or moves to the new last row. The victim is far
    // smaller than Mid.png and was last at index 6 of seven rows, so min(6, 5) selects index 5.
    EXPECT_EQ(control->GetSelectedRows()->GetFirstSelectedRow()->GetIndex(),
              std::min(victimRow, control->GetRows()->GetCount() - 1));
}

TEST_F(ResultsViewTest, ContextMenuDeletesThroughTheListAndNeverOffersItForDrives)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    const std::string target = (m_root / "Gamma").string();
    std::vector<unsigned> offered;
    // Looks for the delete command among the actions of the menu and returns its identifier, or 0
    // if it is not offered. The commands are offset by 1, which leaves 0 free to mean that nothing
    // was chosen.
    const auto deleteId = [](void* menu) {
        for (QAction* action : KvMenuOf(static_cast<HMENU>(menu))->actions())
            if (KvMenuActionId(action) == 1 + kShellMenuDelete)
                return 1 + kShellMenuDelete;
        return 0u;
    };
    // Stands in for showing the menu: the returned identifier is taken as the user's choice, so
    // offering the delete command and choosing it happen in one step.
    CDiskReportView::setMenuTracker([&](void* menu, const QPoint&) {
        offered.push_back(deleteId(menu));
        return offered.back();
    });
    CXTPReportRow* row = contents->getReportControl()->GetRows()->GetAt(rowOf(contents, target));
    contents->showContextMenuAtItem(row);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], 1 + kShellMenuDelete);
    ASSERT_EQ(m_questions.size(), 1u); // our permanent delete, not the Trash
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(rowOf(contents, target), -1);

    // a drive row: no delete offered, and deleting it directly does nothing
    CAnalyzeManager drives;
    show(drives, "");
    CDiskReportView* list = m_view->getContentsPage()->getDrivesList();
    CXTPReportRow* drive = list->getReportControl()->GetRows()->GetAt(0);
    // The answers of the folder's menu are cleared, so the single entry expected below belongs to
    // the drive.
    offered.clear();
    list->showContextMenuAtItem(drive);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], 0u);
    EXPECT_FALSE(list->deleteRow(drive));
    // The count is still the one from the folder, so the drive was turned down before any question
    // was asked.
    EXPECT_EQ(m_questions.size(), 1u);
}

TEST_F(ResultsViewTest, PathLongerThan4000BytesIsDeletedExactly)
{
    // nested folders up to 3,950 bytes, then a victim of 4,055 bytes (below PATH_MAX, which
    // bounds what can be made here) and a neighbour whose name is the victim's cut short
    fs::path deep = m_root / "deep";
    // Each step adds a "/" and at most 200 letters, which keeps a single name below the usual
    // limit of 255 bytes. From 3800 bytes the last step adds 1 + 149 and ends at 3950. The
    // condition leaves room for at least one letter, so no empty name is appended.
    while (deep.string().size() + 1 < 3950)
        deep /= std::string(std::min<std::size_t>(200, 3950 - deep.string().size() - 1), 'd');
    const fs::path victim = deep / (std::string(100, 'v') + ".dat");
    // If the path were cut by a single byte on its way to the deletion, it would name this file,
    // and the wrong one would disappear without an error.
    const fs::path neighbour = deep / (std::string(100, 'v') + ".da");
    writeFile(victim, 10);
    writeFile(neighbour, 10);
    ASSERT_GT(victim.string().size(), 4000u);
    ASSERT_TRUE(fs::exists(victim));

    // A list on its own, without a scan or a view, so the test covers just the path from the
    // record to the deletion.
    CDiskReportView list;
    CMyReportControl* control = list.getReportControl();
    list.createContentsColumns();
    // With no list context and the default naming, the first argument is the full path of the
    // record.
    auto record = std::make_unique<CMyRecordDir>(CString(victim.string()), 10.0, 0.5, 0, false, nullptr);
    record->buildItems();
    control->AddRecord(std::move(record));
    control->Populate();
    const bool deleted = list.deleteRow(control->GetRows()->GetAt(0));
    // Checked before the result of the deletion, so that a failure prints the message the shell
    // gave.
    EXPECT_EQ(m_messages, std::vector<std::string>{});
    ASSERT_TRUE(deleted);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].paths, std::vector<std::string>{victim.string()});
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(neighbour));
    EXPECT_EQ(control->GetRows()->GetCount(), 0);
}

// A record named within its list's folder answers for its whole path, with or
// without a trailing "/" on the folder, and is told from records of other
// names, folders and kinds of naming without building paths.
TEST(RecordNamingTest, ANameWithinTheListsFolderStandsForItsWholePath)
{
    using Naming = CMyRecord::ENaming;
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"/data/photos/", "a.jpg", "/data/photos/a.jpg"},
        {"/data/photos", "a.jpg", "/data/photos/a.jpg"},
        {"/", "vmlinuz", "/vmlinuz"},
        {"/data/photos/", "a name longer than the sixteen bytes kept in place.jpg",
         "/data/photos/a name longer than the sixteen bytes kept in place.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        CMyRecord::CListContext context;
        context.folder = c.folder;
        // The record is given only the name; the folder comes from the context, which has to
        // outlive the records that refer to it.
        const CMyRecordDir named(c.name, 1.0, 0.0, 0, false, &context, Naming::NameInListFolder);
        EXPECT_EQ(named.getPath(), CString(c.path));
        EXPECT_TRUE(named.isAt(CString(c.path)));
        // These near misses differ by another name, a missing separator, a doubled separator, a
        // missing folder or by being empty. They catch a comparison that only looks at the end of
        // the path or joins folder and name carelessly.
        for (const char* other : {"/data/photos/b.jpg", "/data/photosa.jpg", "/data/photos//a.jpg", "a.jpg", ""})
            EXPECT_EQ(named.isAt(CString(other)), std::string(other) == c.path) << other;

        // Size and a further argument differ here on purpose: the identity of an entry rests on
        // its path and not on its figures.
        const CMyRecordDir sameName(c.name, 2.0, 0.0, 1, false, &context, Naming::NameInListFolder);
        const CMyRecordDir otherName("other.jpg", 1.0, 0.0, 0, false, &context, Naming::NameInListFolder);
        const CMyRecordDir byFullPath(c.path, 1.0, 0.0, 0, false, &context);
        CMyRecord::CListContext elsewhere;
        elsewhere.folder = "/elsewhere/";
        const CMyRecordDir sameNameElsewhere(c.name, 1.0, 0.0, 0, false, &elsewhere, Naming::NameInListFolder);
        EXPECT_TRUE(named.isSameEntryAs(sameName));
        EXPECT_FALSE(named.isSameEntryAs(otherName));
        // Asked in both directions, as the two records store their paths differently and each
        // direction compares from the other side.
        EXPECT_TRUE(named.isSameEntryAs(byFullPath));
        EXPECT_TRUE(byFullPath.isSameEntryAs(named));
        // An equal name is not enough when the lists stand for different folders.
        EXPECT_FALSE(named.isSameEntryAs(sameNameElsewhere));
        EXPECT_EQ(byFullPath.getPath(), CString(c.path));
    }
    // without a list a record's name is its path
    const CMyRecordDir alone("/data/x", 1.0, 0.0, 0, false, nullptr, Naming::NameInListFolder);
    EXPECT_EQ(alone.getPath(), CString("/data/x"));
    EXPECT_TRUE(alone.isAt(CString("/data/x")));
}

TEST_F(ResultsViewTest, OtherUsedSpaceComesFromTheFolderPage)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root / "alpha"));
    COverviewFolder* folder = m_view->getSummaryPage()->getFolderPage();
    ASSERT_EQ(m_view->getSummaryPage()->getShownChild(), folder);
    // the three shares of the pie stay within 0..1 and add up
    const double sum = folder->getShare(0) + folder->getShare(1) + folder->getShare(2);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (int part = 0; part < 3; ++part) {
        EXPECT_GE(folder->getShare(part), 0.0);
        EXPECT_LE(folder->getShare(part), 1.0);
    }
}

TEST_F(ResultsViewTest, PagesBeforeTheFirstUpdateAndInHostMode)
{
    // before any analysis: the drive page with its sample figures, empty lists
    CSummarySwitchWindows* summary = m_view->getSummaryPage();
    EXPECT_EQ(summary->getShownChild(), summary->getDrivePage());
    EXPECT_EQ(contentsList()->getReportControl()->GetRows()->GetCount(), 0);
    EXPECT_EQ(m_view->getLargestFilesList()->getReportControl()->GetRows()->GetCount(), 0);

    // outside host mode the summary pane's embedded contents stays closed: its path is the shown one
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    m_manager.ShowPane(3, true);
    EXPECT_FALSE(m_view->isEmbeddedContentsOpen());
    // The path is the one given to the scan, with its trailing "/", while a selected row gives a
    // path without it, as the next check on alpha shows.
    EXPECT_EQ(m_view->getSelectionPath().str(), slashed(m_root));
    m_manager.ShowPane(4, true);
    EXPECT_EQ(m_view->getSelectionPath().str(), (m_root / "alpha").string());

    // host mode: pane 3 is titled contents, its embedded list follows, the contents page does not
    m_view->setHostMode(true);
    m_view->createPages();
    EXPECT_EQ(m_manager.FindPane(3)->GetTitle(), "Contents");
    // A second analysis object keeps the first one intact, whose folder the contents page goes on
    // showing.
    CAnalyzeManager beta;
    show(beta, slashed(m_root / "beta"));
    EXPECT_TRUE(m_view->isEmbeddedContentsOpen());
    CDiskReportView* embedded = m_view->getEmbeddedContentsPage()->getContentsList();
    EXPECT_EQ(rowPaths(embedded).size(), 2u);
    EXPECT_EQ(rowPaths(contentsList()).size(), 6u); // still the earlier folder
    m_manager.ShowPane(3, true);
    // The embedded list selects its first row as well: b2.log with 30000 bytes comes before b1.log
    // with 20000.
    EXPECT_EQ(m_view->getSelectionPath().str(), (m_root / "beta" / "b2.log").string());
}

TEST_F(ResultsViewTest, OwnedEventsGoWhenReplaced)
{
    struct CCounted : CRecordingEvents {
        explicit CCounted(int* gone) : m_gone(gone) {}
        // Counts deletions through a pointer to a local of the test, so both objects must be gone
        // before the test returns; the switch to m_events further down sees to that.
        ~CCounted() override { ++*m_gone; }
        int* m_gone;
    };
    int gone = 0;
    m_view->setEvents(new CCounted(&gone), true); // owned by the view from here
    m_view->setEvents(new CCounted(&gone), true);
    // Replacing an owned object deletes the old one and leaves the new one alive, so the count is
    // one and not two.
    EXPECT_EQ(gone, 1);
    // the lists call the new one
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    m_view->setEvents(&m_events, false);
    // The owned object goes even though its successor is not owned: ownership belongs to the
    // object it was given with, not to the latest call.
    EXPECT_EQ(gone, 2);
    contentsList()->getReportControl()->setFocus();
    QTest::keyClick(contentsList()->getReportControl(), Qt::Key_F5);
    // The key is pressed after the last switch, so the list must reach the current object and not
    // one it remembered from when it was filled.
    EXPECT_EQ(m_events.calls, std::vector<std::string>{"refreshLocal"});
}

TEST_F(ResultsViewTest, ContextMenuFromTheKeyboardAndItsCommands)
{
    CAnalyzeManager analysis;
    show(analysis, slashed(m_root));
    CDiskReportView* contents = contentsList();
    CMyReportControl* control = contents->getReportControl();
    const std::string file = (m_root / "a.bin").string();
    CDiskReportView::selectReportRow(*control, rowOf(contents, file), nullptr);
    control->setFocus();

    std::vector<QPoint> shownAt;
    // Read by the tracker at each call; 0 stands for a menu that was dismissed.
    unsigned choice = 0;
    CDiskReportView::setMenuTracker([&](void*, const QPoint& at) {
        shownAt.push_back(at);
        return choice;
    });
    // Whatever the clipboard held before is removed, so URLs found in it later can only come from
    // the Copy command.
    QApplication::clipboard()->clear();
    // Shift+F10: at the bottom-left corner of the focused row's name cell; dismissed, nothing runs
    QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(shownAt.size(), 1u);
    const QRect cell = control->GetItemRect(control->GetFocusedRow(), contents->findColumn(1));
    // The tracker receives screen coordinates, while the cell rectangle belongs to the viewport,
    // hence the conversion.
    EXPECT_EQ(shownAt[0], control->viewport()->mapToGlobal(cell.bottomLeft()));
    const QMimeData* before = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!before || !before->hasUrls());
    // the context-menu key, choosing Copy: the command's offset reaches the menu
    choice = 1 + kShellMenuCopy;
    QTest::keyClick(control, Qt::Key_Menu);
    ASSERT_EQ(shownAt.size(), 2u);
    ASSERT_TRUE(QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasUrls());
    // Copy puts the file on the clipboard as a URL. The last checks make sure that no other
    // command ran by a wrong offset: the file is still there and no delete question was asked.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls().value(0), KvUrlOfPath(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(m_questions.empty());
}
