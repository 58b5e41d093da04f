// The container window and its edit mode driven by real events over a
// scripted support object: parts by flags, layout, the drives button's menu and
// tooltip, switching modes, carrying out typed text (and refusing it), the
// drives list, and folder completion over a fixture folder.
#include "CAddressComboBoxEx.h"
#include "CAddressComboBoxList.h"
#include "CAddressEdit.h"
#include "CFolderCompleter.h"
#include "CTrelliqContainerWnd.h"
#include "TrelliqWindowTestSupport.h"

#include <HandleTable.h>

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using nspAddressComponent::CAddressComboBoxEx;

namespace {

// Member order matters: members are destroyed in reverse, so the support reference goes first,
// then the bar, then m_host, which leaves m_top before m_top could delete it as its child. m_app
// outlives all the widgets. m_other is on the heap and belongs to m_top.
class EditModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_fake is a plain pointer to the object that m_support keeps alive; tests script it and
        // read its log through this pointer.
        m_support = CFakeSupport::make(&m_fake);
        m_fake->m_segments = {QStringLiteral("Computer"), QStringLiteral("Data (/data)"), QStringLiteral("Projects")};
        m_fake->m_location = QStringLiteral("/data/Projects");
        m_host.resize(500, 24);
        m_other = new QLineEdit(&m_top); // somewhere else to click
        // Reparenting comes before m_top.show(), which shows the children too; a child added to a
        // visible parent stays hidden until it is shown itself.
        m_host.setParent(&m_top);
        m_host.move(0, 30);
        m_top.resize(500, 60);
        m_top.show();
        // A widget has the keyboard focus only in an active window, so the focus checks of the
        // edit mode depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_top));
    }
    void create(ULONG flags = 0)
    {
        m_bar.setFlags(flags);
        m_bar.setSupport(m_support);
        // A failed ASSERT leaves only this helper: update() is skipped, but the calling test goes
        // on.
        ASSERT_TRUE(m_bar.create(CHandleTable::instance().windowHandle(&m_host)));
        m_bar.update();
    }
    CAddressComboBoxEx* combo() { return m_bar.editComponent()->combo(); }

    CTrelliqTestApplication m_app;
    QWidget m_top;
    QWidget m_host;
    QLineEdit* m_other = nullptr;
    CTrelliqContainerWnd m_bar;
    CFakeSupport* m_fake = nullptr;
    CComPtr<ITrelliqSupport> m_support;
};

} // namespace

TEST_F(EditModeTest, FlagsChooseThePartsAndLayoutPlacesThem)
{
    create();
    ASSERT_TRUE(m_bar.exists());
    ASSERT_NE(m_bar.drivesButton(), nullptr);
    ASSERT_NE(m_bar.breadcrumb(), nullptr);
    ASSERT_NE(m_bar.editComponent(), nullptr);
    EXPECT_EQ(m_bar.window()->size(), QSize(500, 24));
    // The button is centred in the height of 24, as (24 - 18) / 2 = 3. It ends at 2 + 18 = 20, a
    // gap of 3 puts the breadcrumb at 23, and 23 + 474 = 497 leaves 3 pixels at the right.
    EXPECT_EQ(m_bar.drivesButton()->geometry(), QRect(2, 3, 18, 18));
    EXPECT_EQ(m_bar.breadcrumb()->geometry(), QRect(23, 0, 474, 24));
    EXPECT_FALSE(m_bar.editComponent()->isVisible());
    EXPECT_EQ(m_bar.breadcrumb()->allSegments().size(), 3u);

    CTrelliqContainerWnd bare;
    bare.setFlags(kTrelliqNoDrivesButton | kTrelliqNoEditCombo);
    bare.setSupport(m_support);
    ASSERT_TRUE(bare.create(CHandleTable::instance().windowHandle(&m_host)));
    EXPECT_EQ(bare.drivesButton(), nullptr);
    EXPECT_EQ(bare.editComponent(), nullptr);
    ASSERT_NE(bare.breadcrumb(), nullptr);
    bare.openDrivesMenu(); // no button: nothing opens
    // Edit mode hides the breadcrumb even when there is no edit component to take its place, and
    // leaving the mode brings it back.
    bare.setEditMode(true);
    EXPECT_TRUE(m_fake->m_log.empty());
    EXPECT_TRUE(bare.breadcrumb()->isHidden());
    bare.setEditMode(false);
    EXPECT_FALSE(bare.breadcrumb()->isHidden());

    EXPECT_FALSE(CTrelliqContainerWnd().create(0)); // no parent window
}

TEST_F(EditModeTest, DrivesButtonTooltipIsTranslatedNeverTheKey)
{
    m_fake->m_strings[u"SHOW_DRIVES_MENU"] = QStringLiteral("Laufwerke und Ordner");
    create();
    EXPECT_EQ(m_bar.drivesButton()->toolTip(), QStringLiteral("Laufwerke und Ordner"));
    // The tooltip is checked again after each update(), so a changed table has to reach a button
    // that already exists.
    m_fake->m_strings.clear(); // a table that lacks the key
    m_bar.update();
    EXPECT_EQ(m_bar.drivesButton()->toolTip(), QStringLiteral("Show drives and special folders"));
    m_fake->m_hasTable = false;
    m_bar.update();
    EXPECT_EQ(m_bar.drivesButton()->toolTip(), QStringLiteral("Show drives and special folders"));
}

TEST_F(EditModeTest, DrivesButtonOpensTheDrivesMenuAndAPickNavigates)
{
    create();
    bool wasPressed = false;
    QStringList entries;
    // The menu runs its own event loop inside the mouseClick below, so the work on it is queued
    // beforehand. Picking an entry closes the menu, and only then does mouseClick return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        wasPressed = m_bar.drivesButton()->isMenuOpen();
        QAction* data = nullptr;
        for (QAction* action : menu->actions()) {
            // Separators are actions as well; they are left out so that entries holds just what
            // the user can choose.
            if (!action->isSeparator())
                entries << action->text();
            if (action->text() == u"Data (/data)")
                data = action;
        }
        ASSERT_NE(data, nullptr);
        menu->setActiveAction(data);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(m_bar.drivesButton(), Qt::LeftButton);
    EXPECT_TRUE(wasPressed);
    EXPECT_FALSE(m_bar.drivesButton()->isMenuOpen());
    EXPECT_EQ(entries, (QStringList{"Documents", "Computer", "Data (/data)"}));
    // Comparing the whole log, not its last line, shows that the pick ran one command and that
    // opening the menu logged nothing.
    EXPECT_EQ(m_fake->m_log, std::vector<std::string>{"drives:Data (/data)"});
}

TEST_F(EditModeTest, EditModeShowsTheWholeLocationAndLeavesWhenTheFocusGoes)
{
    // The location has 6 + 400 + 4 = 410 characters, longer than a 260-character path buffer would
    // hold.
    m_fake->m_location = QStringLiteral("/data/") + QString(400, u'p') + QStringLiteral("/end");
    create();
    m_bar.setEditMode(true);
    EXPECT_TRUE(m_bar.isEditMode());
    EXPECT_TRUE(m_bar.breadcrumb()->isHidden());
    EXPECT_TRUE(m_bar.drivesButton()->isHidden());
    EXPECT_TRUE(m_bar.editComponent()->isVisible());
    EXPECT_TRUE(combo()->edit()->hasFocus());
    EXPECT_EQ(combo()->edit()->text(), m_fake->m_location); // never cut

    // the edit's own context menu does not end edit mode
    QTimer::singleShot(0, [] {
        // The menu blocks sendEvent below until it closes, so this queued call has to close it for
        // the test to go on.
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), combo()->edit()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(combo()->edit(), &event);
    EXPECT_TRUE(m_bar.isEditMode());
    // the offscreen platform leaves the window inactive once a popup closed
    m_top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_top));
    // The focus is put back by hand because the next step needs a real focus-out: an edit without
    // the focus would get none when m_other takes it.
    combo()->edit()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(combo()->edit()->hasFocus());

    // This stands for a click elsewhere. Qt delivers the focus change within setFocus, so the mode
    // can be checked at once.
    m_other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(m_bar.isEditMode());
    EXPECT_FALSE(m_bar.breadcrumb()->isHidden());
    EXPECT_FALSE(m_bar.editComponent()->isVisible());
}

TEST_F(EditModeTest, EnterCarriesOutTheExpandedTextAndARefusalSaysSo)
{
    create();
    // A fixed lookup replaces the environment, so the expected paths do not depend on the machine
    // running the test.
    combo()->setEnvironment([](const QString& name) -> std::optional<QString> {
        if (name == u"HOME")
            return QStringLiteral("/home/ada");
        if (name == u"DATA")
            return QStringLiteral("/srv/data");
        return std::nullopt;
    });
    m_bar.setEditMode(true);
    QLineEdit* edit = combo()->edit();
    // Entering edit mode put the location into the field; it is cleared so that the field holds
    // nothing but the typed keys.
    edit->clear();
    // The outer blanks go first, then the quotes, then "~" is replaced by HOME: "~/Music" becomes
    // "/home/ada/Music".
    QTest::keyClicks(edit, QStringLiteral("  \"~/Music\" "));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(kvLastLog(m_fake->m_log), "execute:/home/ada/Music");
    EXPECT_TRUE(combo()->lastRefusal().isEmpty());

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("$DATA/reports"));
    // Qt tells the keypad's Enter from the main Return key, and both have to carry out the text.
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(kvLastLog(m_fake->m_log), "execute:/srv/data/reports");

    // a relative name is taken from the location
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Reports"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(kvLastLog(m_fake->m_log), "execute:/data/Projects/Reports");

    // nothing is carried out for blanks
    const std::size_t before = m_fake->m_log.size();
    edit->setText(QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    // The size is compared because the last log line would still show the earlier command and
    // could not reveal a missing one.
    EXPECT_EQ(m_fake->m_log.size(), before);

    // a path that names nothing: refused, the text stays to be corrected, and the user is told
    m_fake->m_execute = [](const QString&) { return E_FAIL; };
    edit->setText(QStringLiteral("/no/such/folder"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The refused path is in the log, so the refusal comes from the support's answer and not from
    // a check made before asking it.
    EXPECT_EQ(kvLastLog(m_fake->m_log), "execute:/no/such/folder");
    EXPECT_TRUE(combo()->lastRefusal().contains(QStringLiteral("/no/such/folder")));
    EXPECT_EQ(edit->text(), QStringLiteral("/no/such/folder"));
    EXPECT_TRUE(m_bar.isEditMode());
}

TEST_F(EditModeTest, DropDownListsTheDrivesMenuOnlyWithAlt)
{
    create();
    m_bar.setEditMode(true);
    QLineEdit* edit = combo()->edit();
    // A combo box normally steps through its items on plain Up and Down. Here the keys must
    // neither open the list nor fill it, hence the line count of 0.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_FALSE(combo()->view()->isVisible());
    EXPECT_EQ(combo()->list()->lineCount(), 0);

    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo()->view()->isVisible());
    EXPECT_EQ(combo()->list()->lineCount(), 3); // the separator is no line
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_EQ(combo()->itemText(1), QStringLiteral("Computer"));
    EXPECT_EQ(edit->text(), QStringLiteral("/data/Projects")); // filling left the text alone

    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // view. Row 1 is "Computer", as checked above.
    const QRect line = combo()->view()->visualRect(combo()->model()->index(1, 0));
    QTest::mouseClick(combo()->view()->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(kvLastLog(m_fake->m_log), "drives:Computer");
    QCoreApplication::processEvents(); // the list empties once the pick has run
    EXPECT_EQ(combo()->list()->lineCount(), 0);
    EXPECT_FALSE(combo()->list()->isFilled());
}

TEST_F(EditModeTest, CompletionListsTheTypedFoldersSubFolders)
{
    ScratchFolder scratch;
    CShellFixtureVolumes volumes(scratch);
    const QString base = QString::fromStdString(volumes.data());
    for (const char* name : {"Projects", "Pictures", "Private", ".profile-cache", "music"})
        ASSERT_TRUE(QDir().mkpath(base + u'/' + QString::fromLatin1(name)));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    ASSERT_TRUE(QFile(base + QStringLiteral("/Paper.txt")).open(QIODevice::WriteOnly)); // a file: not offered
    create();
    m_bar.setEditMode(true);
    QLineEdit* edit = combo()->edit();
    edit->clear();
    QTest::keyClicks(edit, base + QStringLiteral("/P"));
    CFolderCompleter* completer = combo()->folderCompleter();
    // The text up to its last slash names the folder to list; the "P" after it only filters the
    // entries.
    EXPECT_EQ(completer->listedFolder(), base + u'/');
    // The entries are the folder's whole unfiltered list, so "music" is in it. They are sorted
    // without regard to case, and the dot folder is left out.
    EXPECT_EQ(completer->entries(),
              (QStringList{base + "/music", base + "/Pictures", base + "/Private", base + "/Projects"}));
    ASSERT_TRUE(completer->popup()->isVisible());
    // "P" matches Pictures, Private and Projects but not music; adding "ro" leaves Projects alone,
    // as Private goes on with "ri".
    EXPECT_EQ(completer->completionCount(), 3); // names are case-sensitive here
    QTest::keyClicks(edit, QStringLiteral("ro"));
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion(), base + QStringLiteral("/Projects"));

    // a dot asks for the hidden folders too
    edit->clear();
    QTest::keyClicks(edit, base + QStringLiteral("/.p"));
    EXPECT_TRUE(completer->entries().contains(base + QStringLiteral("/.profile-cache")));

    // not a path, or a folder that is not there: nothing offered
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Pro"));
    EXPECT_TRUE(completer->entries().isEmpty());
    edit->clear();
    // The keys pass through the existing base folder, whose sub-folders get listed on the way, so
    // the empty result also shows that older entries are dropped.
    QTest::keyClicks(edit, base + QStringLiteral("/missing/x"));
    EXPECT_TRUE(completer->entries().isEmpty());
}
