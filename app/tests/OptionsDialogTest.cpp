// The options dialog offscreen, as the program shows it: the options command
// opens "dialogs/Options.dialog"; the fields are typed into and OK or Cancel
// pressed with real events; the frame reloads "cfg.xml" and rescans only when
// the current filter changed; refused fields are named; the language goes to
// the registry only as a single folder name; screenshots of every tab.
#include "AppTestSupport.h"

#include <CFilter.h>
#include <CFilterContainer.h>
#include <CFilterManager.h>
#include <CMainFrame.h>
#include <COptionsDialog.h>
#include <CPredefinedFilter.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <platform/tests/RecordingMessageBoxes.h>
#include <framework/vocabra/IVocabra.h>
#include <kit/CXTPCommandBars.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>

using namespace korvane;

namespace {

// The tests work a modal dialog from inside its own event loop. runOptions starts a polling timer
// and then makes the call that opens the dialog, which blocks; the timer finds the dialog by its
// title and its okButton and runs the test's steps on it. Those steps must close the dialog,
// because only then does the opening call return and the checks below it run. A typical test makes
// a frame, sets a custom filter, notes the view's navigation count and compares it, the
// configuration and the recorded message boxes afterwards.
const QString kDialogTitle = QStringLiteral("Korvane Options");

class OptionsDialogTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        // An assertion that fails in SetUp makes GoogleTest skip the test body, so a module that
        // does not register is reported here by name and not as a dialog that fails later.
        for (const char* module : {"JScript.so", "Vocabra.so", "KVConfigWrapLib.so"})
            ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", binFolder() + "/" + module}), 0) << module;
        registerKorvaneResources();
        m_folder = m_scratch / "Fixture";
        std::filesystem::create_directories(m_folder + "/sub");
        // One file falls under the .bin filter the tests use and one does not.
        ScratchFolder::writeFile(m_folder + "/sub/a.bin", std::string(4096, 'a'));
        ScratchFolder::writeFile(m_folder + "/b.txt", "b");
    }
    void TearDown() override
    {
        KorvaneAppTest::TearDown();
    }

    // The folder gets its trailing slash here. A failed create() is only an EXPECT, because the
    // ASSERT macros return without a value and cannot stand in a function that returns one.
    std::unique_ptr<CMainFrame> makeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(
            CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        EXPECT_TRUE(frame->create());
        frame->showMainWindow();
        frame->connectViewProgress();
        return frame;
    }
    // A custom filter "Mine" of .bin files, current.
    static void chooseCustomFilter(CConfiguration& configuration, const char* name = "Mine")
    {
        // The manager and the container are changed as locals and handed back through their
        // setters. The new filter is in the manager before applyCurrentFilter picks it by name,
        // and setFiltersManager comes last so that the configuration receives both changes
        // together.
        CFilterManager manager = configuration.getFiltersManager();
        CFilter mine;
        mine.setName(CString(name));
        mine.addFilter(CString(".bin"));
        CFilterContainer filters = manager.getCustomFilters();
        filters.addFilter(mine);
        manager.setCustomFilters(filters);
        manager.applyCurrentFilter(CPredefinedFilter::kCustom, CString(name));
        configuration.setFiltersManager(manager);
    }

    // Runs the command, and `steps` on the dialog once it shows; steps must
    // close it. A dialog that never shows fails the test.
    void runOptions(const std::function<void()>& open, const std::function<void(QDialog&)>& steps)
    {
        // Set just before the steps run; it tells a dialog that never came up from one whose steps
        // failed.
        bool seen = false;
        // A std::function, so that the lambda can call itself by name for the next try.
        std::function<void(int)> whenUp = [&](int triesLeft) {
            // triesLeft is copied because the parameter is gone when the timer fires. The rest is
            // captured by reference and refers to locals of runOptions, which live on while open()
            // blocks.
            QTimer::singleShot(20, [&, triesLeft] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // The title keeps another modal window from being taken for the dialog, and the
                // okButton shows that its controls have been made.
                if (dialog && dialog->isVisible() && dialog->windowTitle() == kDialogTitle &&
                    dialog->findChild<QPushButton*>(QStringLiteral("okButton"))) {
                    seen = true;
                    // Runs in the timer's callback, nested in the dialog's event loop: the dialog
                    // is live and answers events, but open() has not returned yet.
                    steps(*dialog);
                    return;
                }
                // With no tries left, whatever modal window is up is closed so that open() can
                // return and the test can fail on `seen`.
                if (triesLeft > 0)
                    whenUp(triesLeft - 1);
                else if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
        };
        // Tries run from 1500 down to 0, which is 1501 looks 20 ms apart, so about 30 seconds pass
        // before the wait is given up.
        whenUp(1500);
        // steps that leave a dialog open (a click that missed under load) fail
        // the test instead of holding it in the dialog's loop for ever
        bool isStuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            isStuck = true;
            // Goes through all top-level windows and not just the active one, since a second modal
            // window may lie over the dialog and either would keep open() from returning.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->isModal()) {
                    if (auto* dialog = qobject_cast<QDialog*>(widget))
                        dialog->reject();
                    else
                        widget->close();
                }
        });
        // Two minutes, well beyond the 30 seconds of polling, so a dialog that never shows is
        // dealt with by the polling first.
        watchdog.start(120000);
        // Blocks until the dialog is closed; both timers fire from the event loop that runs inside
        // this call.
        open();
        watchdog.stop();
        EXPECT_TRUE(seen) << "the options dialog did not show";
        EXPECT_FALSE(isStuck) << "the options dialog was still open two minutes after it was opened";
    }
    // Goes through the command bars, so the routing of ID_OPTIONS to the dialog is tested along
    // with the dialog.
    void runFrameOptions(CMainFrame& frame, const std::function<void(QDialog&)>& steps)
    {
        runOptions([&] { EXPECT_TRUE(frame.GetCommandBars()->Execute(ID_OPTIONS)); }, steps);
    }

    // findChild matches the type as well as the object name, so a control of another class also
    // gives null. The failure is recorded but does not stop the test, so callers check the pointer
    // before using it.
    template <class W>
    static W* field(QDialog& dialog, const char* name)
    {
        W* found = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The old text is deleted with a key of its own. With an empty `text`, keyClicks sends
    // nothing, and without the Delete the old text would stay; the empty filter name case depends
    // on this.
    static void type(QDialog& dialog, const char* name, const QString& text)
    {
        if (QLineEdit* edit = field<QLineEdit>(dialog, name)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
    }
    static void click(QDialog& dialog, const char* name)
    {
        if (QAbstractButton* button = field<QAbstractButton>(dialog, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The ASSERT leaves only this helper, not the test that called it.
    static void showTab(QDialog& dialog, int index)
    {
        QTabBar* bar = dialog.findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // The click goes to the viewport, because that is the widget that takes an item view's mouse
    // events and visualItemRect gives its coordinates. A row that does not exist is passed over
    // without a failure, so the test's later checks have to notice it.
    static void selectRow(QDialog& dialog, const char* list, int row)
    {
        QListWidget* widget = field<QListWidget>(dialog, list);
        if (!widget || !widget->item(row))
            return;
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(row)).center());
    }

    // Keeps the boxes of the whole test, so a test that counts them for one step clears it first.
    CRecordingMessageBoxes m_boxes;
    // Held without a trailing slash; makeFrame adds it.
    std::string m_folder;
};

} // namespace

TEST_F(OptionsDialogTest, OkWritesTheFieldsAndTheFrameReloadsAndRescans)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    // Taken after the filter is set and before the dialog opens, so that the difference comes from
    // the dialog alone.
    const unsigned navigations = frame->getView()->navigationCount();
    runFrameOptions(*frame, [&](QDialog& dialog) {
        type(dialog, "minSizeBox", QStringLiteral("100"));
        showTab(dialog, 1);
        selectRow(dialog, "filtersList", 0);
        // The second entry has capitals and no dot, yet it must be found as ".txt" below.
        type(dialog, "filterExtensionsBox", QStringLiteral(".bin, TXT"));
        click(dialog, "okButton");
    });
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes.front().text);
    // reloaded: the frame's configuration holds what the dialog wrote
    CConfiguration& configuration = frame->getConfiguration();
    // The field is in kilobytes and the limit in bytes: 100 typed gives 102400.
    EXPECT_EQ(configuration.getCacheLimit(), 100u * 1024u);
    const CFilter* mine = configuration.getFiltersManager().getCustomFilters().getFilter(CString("Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->size(), 2u);
    EXPECT_TRUE(configuration.getCurrentFilter().findFilter(CString(".txt")));
    // the current filter changed: the shown folder is navigated to again
    EXPECT_EQ(frame->getView()->navigationCount(), navigations + 1);
    frame->close();
}

TEST_F(OptionsDialogTest, CancelLeavesTheFileByteForByteAndDoesNotRescan)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    const unsigned navigations = frame->getView()->navigationCount();
    std::string atOpen;
    runFrameOptions(*frame, [&](QDialog& dialog) {
        atOpen = ScratchFolder::readFile(cfgPath()); // as the frame saved it for the dialog
        type(dialog, "minSizeBox", QStringLiteral("7"));
        click(dialog, "autostartBox");
        showTab(dialog, 1);
        click(dialog, "videoBox");
        type(dialog, "filterExtensionsBox", QStringLiteral(".iso"));
        showTab(dialog, 2);
        type(dialog, "sizeColorBox", QStringLiteral("#000000"));
        click(dialog, "cancelButton");
    });
    // If the steps never ran or the file was missing, both sides of the next comparison could be
    // empty and would pass as equal.
    ASSERT_FALSE(atOpen.empty());
    EXPECT_EQ(ScratchFolder::readFile(cfgPath()), atOpen);
    EXPECT_EQ(frame->getView()->navigationCount(), navigations);
    // Still 5 * 1024 * 1024 bytes; the 7 typed into the field would have given 7168.
    EXPECT_EQ(frame->getConfiguration().getCacheLimit(), 5242880u);
    frame->close();
}

TEST_F(OptionsDialogTest, OnlyAChangedFilterRescansAndItsNameCounts)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    unsigned navigations = frame->getView()->navigationCount();
    // colours and other settings: reloaded, not rescanned
    runFrameOptions(*frame, [&](QDialog& dialog) {
        showTab(dialog, 2);
        type(dialog, "sizeColorBox", QStringLiteral("#102030"));
        click(dialog, "okButton");
    });
    // A COLORREF holds blue, green, red from the high byte down, so "#102030" (red 10, green 20,
    // blue 30) reads back as 0x302010. The mask drops the top byte, which is no part of the
    // colour.
    EXPECT_EQ(frame->getConfiguration().getSummaryColor(CConfiguration::SUM_COLOR_0) & 0xFFFFFFu, 0x302010u);
    EXPECT_EQ(frame->getView()->navigationCount(), navigations);
    // the current custom filter renamed, same kind and extensions: rescanned
    runFrameOptions(*frame, [&](QDialog& dialog) {
        showTab(dialog, 1);
        type(dialog, "filterNameBox", QStringLiteral("Binaries"));
        click(dialog, "okButton");
    });
    EXPECT_EQ(frame->getConfiguration().getCurrentFilter().getName(), CString("Binaries"));
    // One more than at the start of the test, although the dialog was accepted twice: the colour
    // change added nothing.
    EXPECT_EQ(frame->getView()->navigationCount(), navigations + 1);
    frame->close();
}

TEST_F(OptionsDialogTest, InvalidFieldsAreRefusedWithTheirFieldNamed)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    struct Case {
        const char* what;
        int tab;
        const char* field;
        const char* text;
        const char* named; // the field's name as the message gives it
    };
    // Each row has one bad field while the others keep their loaded values, so the single message
    // can only be about that field. "#12345", for example, is one digit short of six. The names
    // are matched with their quotes.
    const Case cases[] = {
        {"a size that is not a number", 0, "minSizeBox", "12a", "\"Minimal file size\""},
        {"a negative size", 0, "minSizeBox", "-1", "\"Minimal file size\""},
        {"a relative cache folder", 0, "cacheFolderBox", "cache/here", "\"Cache folder\""},
        {"a bad extension list", 1, "filterExtensionsBox", ".iso *.img", "\"Extensions\""},
        {"an extension with a path", 1, "filterExtensionsBox", "a/b", "\"Extensions\""},
        {"an empty extension list", 1, "filterExtensionsBox", " ", "\"Extensions\""},
        {"an empty filter name", 1, "filterNameBox", "", "\"Name\""},
        {"a colour that is no colour", 2, "sizeColorBox", "#12345", "\"Sizes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        std::string atOpen;
        bool stayedOpen = false;
        runFrameOptions(*frame, [&](QDialog& dialog) {
            atOpen = ScratchFolder::readFile(cfgPath());
            showTab(dialog, c.tab);
            type(dialog, c.field, QString::fromUtf8(c.text));
            click(dialog, "okButton");
            // The click has been handled when it returns, so a dialog still visible here has
            // refused to close on OK. It must be read before Cancel closes the dialog.
            stayedOpen = dialog.isVisible();
            click(dialog, "cancelButton");
        });
        EXPECT_TRUE(stayedOpen);
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes.front().text.find(c.named), std::string::npos) << m_boxes.front().text;
        EXPECT_EQ(ScratchFolder::readFile(cfgPath()), atOpen);
    }
    // a second filter of the same name is refused too
    m_boxes.clear();
    runFrameOptions(*frame, [&](QDialog& dialog) {
        showTab(dialog, 1);
        click(dialog, "newFilterButton");
        type(dialog, "filterNameBox", QStringLiteral("Mine"));
        // A valid list, so that the doubled name is the only thing left to refuse.
        type(dialog, "filterExtensionsBox", QStringLiteral(".iso"));
        click(dialog, "okButton");
        click(dialog, "cancelButton");
    });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.front().text.find("two custom filters are named \"Mine\""), std::string::npos)
        << m_boxes.front().text;
    frame->close();
}

// A store that fails leaves the dialog open with the user's changes and says
// where it could not save, instead of closing as if the options were kept.
TEST_F(OptionsDialogTest, AFailedSaveKeepsTheDialogOpenAndSaysSo)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    m_boxes.clear();
    bool stayedOpen = false;
    std::string atOpen;
    runFrameOptions(*frame, [&](QDialog& dialog) {
        // Kept for putting back later, since the next step overwrites the file.
        atOpen = ScratchFolder::readFile(cfgPath());
        // something that is no configuration took the file's place: it is never replaced
        ScratchFolder::writeFile(cfgPath(), "not a configuration");
        showTab(dialog, 0);
        type(dialog, "minSizeBox", QStringLiteral("77"));
        click(dialog, "okButton");
        stayedOpen = dialog.isVisible();
        // Put back before Cancel, so that the comparison after the dialog shows that cancelling
        // wrote nothing, and the frame closes over a real configuration.
        ScratchFolder::writeFile(cfgPath(), atOpen);
        click(dialog, "cancelButton");
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.front().text.find("could not be saved"), std::string::npos) << m_boxes.front().text;
    EXPECT_NE(m_boxes.front().text.find(cfgPath()), std::string::npos) << m_boxes.front().text;
    EXPECT_EQ(ScratchFolder::readFile(cfgPath()), atOpen);
    frame->close();
}

TEST_F(OptionsDialogTest, EveryTabShowsItsTextsWhole)
{
    auto frame = makeFrame();
    chooseCustomFilter(frame->getConfiguration());
    // Indexed by tab, so the order must follow the order of the tabs.
    const char* const names[] = {"options_dialog_analysis", "options_dialog_file_kinds", "options_dialog_display",
                                 "options_dialog_language"};
    runFrameOptions(*frame, [&](QDialog& dialog) {
        for (int tab = 0; tab < 4; ++tab) {
            showTab(dialog, tab);
            QTest::qWait(0); // the page's paint events
            EXPECT_TRUE(saveScreenshot(dialog, QString::fromLatin1(names[tab])));
            // every visible text is translated and fits its control
            for (QWidget* widget : dialog.findChildren<QWidget*>()) {
                // Controls on the other pages are hidden now and are measured when their own tab
                // is shown.
                if (!widget->isVisible())
                    continue;
                QString text;
                int room = widget->width();
                if (auto* label = qobject_cast<QLabel*>(widget))
                    text = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                    text = button->text();
                    // A check box 120 pixels wide, for example, leaves 100 for its caption.
                    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
                        room -= 20; // the box or the circle before the caption
                }
                if (text.isEmpty())
                    continue;
                // A text that still starts with "ID_" is a key for which no translation was found.
                EXPECT_FALSE(text.startsWith(QLatin1String("ID_"))) << text.toStdString();
                // The ampersand marks the shortcut letter and is not drawn, so "&Name" is measured
                // as "Name".
                EXPECT_LE(widget->fontMetrics().horizontalAdvance(text.remove(QLatin1Char('&'))), room)
                    << text.toStdString() << " is clipped";
            }
        }
        // The tab bar paints its captions itself; they are no labels or buttons, so the loop above
        // does not see them.
        QTabBar* bar = dialog.findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        for (int tab = 0; tab < bar->count(); ++tab)
            EXPECT_FALSE(bar->tabText(tab).startsWith(QLatin1String("ID_")));
        click(dialog, "cancelButton");
    });
    frame->close();
}

TEST_F(OptionsDialogTest, TheLanguageChosenIsStoredAsAFolderName)
{
    // no key yet: choosing a language makes it
    HKEY key = nullptr;
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane");
    // The failure to open proves that the key is gone, so the write that follows has to create it.
    ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", 0, KEY_READ, &key), 0);
    EXPECT_TRUE(COptionsDialog::writeLanguageSetting(CString("Deutsch")));
    EXPECT_EQ(readLanguageSetting().str(), "Deutsch");

    struct Case {
        const char* name;
        bool stored;
    };
    // The refused names are empty, lead to a parent folder or hold a separator of either kind.
    // "Français" must pass and come back unchanged through the wide string in the bag.
    for (const Case& c : {Case{"Français", true}, Case{"../Evil", false}, Case{"a/b", false}, Case{"", false},
                          Case{"..", false}, Case{"back\\slash", false}}) {
        SCOPED_TRACE(c.name);
        // A known earlier value shows that a refused name leaves the setting alone; an empty
        // setting could not be told from one that was wiped.
        setString(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane", "Language", "Before");
        CComPtr<IVocabra> bag;
        // A new bag for each name, so nothing is carried over from the case before.
        ASSERT_EQ(bag.CoCreateInstance(CLSID_Vocabra), S_OK);
        bag->putString(CComBSTR(u"language"), CComBSTR(std::string(c.name)));
        COptionsDialog::takeLanguageParameter(bag);
        EXPECT_EQ(readLanguageSetting().str(), c.stored ? std::string(c.name) : std::string("Before"));
    }

    // the bag the dialog gets names the user's language, English without one
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Velmora\\Korvane");
    CComPtr<IVocabra> bag;
    ASSERT_EQ(bag.CoCreateInstance(CLSID_Vocabra), S_OK);
    // The key has just been deleted, so there is no stored language to put into the bag.
    COptionsDialog::putLanguageParameter(bag);
    CComBSTR language;
    ASSERT_EQ(bag->getString(CComBSTR(u"language"), &language), S_OK);
    EXPECT_EQ(language.utf8(), "English");
}

TEST_F(OptionsDialogTest, TheDialogOffersTheLanguageFoldersAndHandsTheChoiceBack)
{
    std::filesystem::create_directories(m_scratch / "program/Resources/Langs/English");
    std::filesystem::create_directories(m_scratch / "program/Resources/Langs/Deutsch");
    std::filesystem::create_directories(m_scratch / "program/dialogs");
    // The real dialog files are copied into the made-up program folder, because the dialog is
    // loaded from below the folder given to COptionsDialog.
    std::filesystem::copy(std::string(KV_TEST_BIN_DIR) + "/dialogs", m_scratch / "program/dialogs",
                          std::filesystem::copy_options::recursive);
    const std::string cfg = m_scratch / "data/cfg-for-dialog.xml";
    // A default configuration, so that the dialog has a file to read and to write on OK.
    CConfiguration().saveConfigurationToFile(CString(cfg));
    COptionsDialog options(CString(m_scratch / "program/"), CString(cfg));
    QStringList offered;
    // Opened directly and without a frame, so the language has to reach the registry through
    // COptionsDialog itself.
    runOptions([&] { EXPECT_TRUE(options.ShowOptionsDialog()); },
               [&](QDialog& dialog) {
                   showTab(dialog, 3);
                   if (QListWidget* list = field<QListWidget>(dialog, "languagesList"))
                       for (int i = 0; i < list->count(); ++i)
                           offered << list->item(i)->text();
                   // Row 0 is "Deutsch", the first name in the order checked below.
                   selectRow(dialog, "languagesList", 0);
                   click(dialog, "okButton");
               });
    // the tests' own language is the current one; the folders are offered in order
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English"),
                                    QStringLiteral("KorvaneProgram")}));
    EXPECT_EQ(readLanguageSetting().str(), "Deutsch");
    // The placement file lies beside the configuration file, while the dialog file comes from the
    // program folder.
    EXPECT_EQ(options.placementFile().str(), m_scratch / "data/dialogData.xml");
    EXPECT_EQ(options.dialogFile().str(), m_scratch / "program/dialogs/Options.dialog");
}
