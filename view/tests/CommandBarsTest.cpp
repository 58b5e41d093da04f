// Command bars whose resources hold translation keys: the menu bar and a
// toolbar built from resources and translated through the published
// translation object (fixture Translations.vocabra), icons for commands,
// command states polled from handlers. Screenshots of the translated bars.
// COM headers first: Qt's "slots" keyword macro must not meet their templates
#include <framework/testing/KvFrameworkTestEnv.h>

#include <CMenuLang.h>
#include <CMyCommandBars.h>
#include <CMyToolbar.h>
#include <COmnivellLocalization.h>
#include <CSharedTranslation.h>
#include <CSharedTranslationClient.h>

#include <TextConv.h>
#include <core/tests/GuiTestSupport.h>
#include <kit/CKitResources.h>

#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Wraps an id in the form in which resource texts hold a translation key. Texts without this form,
// such as those of command 184, are shown as they stand.
CString key(const char* id)
{
    return CString("Korvane.[") + id + "][93D4B40D-EDD6-4941-9B10-3012D74C2C86]";
}

// Builds a plain menu entry. Its text is a key, not a caption, and becomes readable only through a
// translator.
CKitMenuItem item(UINT id, const char* keyId)
{
    CKitMenuItem entry;
    entry.id = id;
    entry.text = key(keyId);
    return entry;
}

// Builds an entry that opens a sub-menu. It sets no command id; popups are reached by their
// position. The items may hold further popups, so menus nest to any depth.
CKitMenuItem popup(const char* keyId, std::vector<CKitMenuItem> items)
{
    CKitMenuItem entry;
    entry.text = key(keyId);
    entry.popup = std::move(items);
    return entry;
}

// Icons are drawn in code, so the tests need no image files. The tests only ask whether an icon is
// present, and the differing colours help in the screenshots.
QIcon swatch(QColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color.darker());
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(pixmap);
}

// The main program's menu 128 and tools toolbar 116, as its resources hold them.
void addResources()
{
    CKitResources& resources = CKitResources::instance();
    // The resources are one shared instance for the whole process, so entries from an earlier test
    // have to go before new ones are added.
    resources.clear();
    resources.addMenu(128, {popup("ID_MENU_FILE", {item(139, "ID_MENU_INTERFACE_OPTIONS"), CKitMenuItem::separator(),
                                                   item(57665, "ID_MENU_FILE_EXIT")}),
                            popup("ID_MENU_VIEW", {item(1049, "ID_MENU_VIEW_TREE_PANEL"), item(59393, "ID_MENU_STATUSBAR")}),
                            popup("ID_MENU_ANALYZE", {item(1078, "ID_MENU_ANALYZE_RESCAN_ALL_DRIVES"),
                                                      item(1079, "ID_MENU_ANALYZE_RESCAN_FOLDER")}),
                            popup("ID_MENU_HELP", {item(57664, "ID_MENU_HELP_ABOUT")})});
    CKitToolbarResource tools;
    // The 0 stands for a separator and makes no control of its own: the five entries give four
    // buttons, and the button for 183 begins a new group.
    tools.buttons = {181, 182, 0, 183, 184};
    resources.addToolbar(116, tools);
    // A command's string has the command's id and holds two texts split by a line break: first the
    // status text, then the tooltip. Each half is a key of its own and is translated separately.
    resources.addString(181, key("ID_DELETE_SELECTED_FILE_STATUSBAR_TEXT") + "\n" + key("ID_DELETE_SELECTED_FILE_TOOLTIP"));
    resources.addString(182, key("ID_EMPTY_RECYCLE_BIN_STATUSBAR_TEXT") + "\n" + key("ID_EMPTY_RECYCLE_BIN_TOOLTIP"));
    resources.addString(183, key("ID_DISK_CLEANUP_STATUSBAR_TEXT") + "\n" + key("ID_DISK_CLEANUP_TOOLTIP"));
    resources.addString(184, "Plain status text\nPlain tooltip"); // not keys: kept as they are
    // Icons have ids separate from the commands; the tests join the two through pairs given to
    // setCommandBarIcons().
    resources.addIcon(1080, swatch(QColor(0x2e, 0x7d, 0x32)));
    resources.addIcon(1081, swatch(QColor(0xf9, 0xa8, 0x25)));
    resources.addIcon(1082, swatch(QColor(0xc6, 0x28, 0x28)));
    resources.addIcon(1083, swatch(QColor(0x15, 0x65, 0xc0)));
    resources.addIcon(138, swatch(QColor(0x6a, 0x1b, 0x9a)));
}

// Sets up the framework, the resources and a translation object for each test, and takes them down
// in reverse order.
class CommandBarsTest : public KvFrameworkTest {
protected:
    void SetUp() override
    {
        KvFrameworkTest::SetUp();
        ensureGuiApplication();
        // A failed registration ends SetUp() here, and GoogleTest then skips the test body but
        // still runs TearDown(). Resetting the empty pointer there does nothing.
        ASSERT_EQ(runRegsvr(KV_REGSVR, {"-s", KV_LOADER_MODULE}), 0);
        addResources();
        m_translation = std::make_unique<CSharedTranslation<COmnivellLocalization>>();
        m_translation->load("");
    }
    void TearDown() override
    {
        // The translation object goes while the framework environment it was created in is still
        // up.
        m_translation.reset();
        CKitResources::instance().clear();
        KvFrameworkTest::TearDown();
    }

    // Turns a CString into a std::string, so that it compares with literals and a failed check
    // prints readable text.
    static std::string text(const CString& value) { return value.str(); }

    std::unique_ptr<CSharedTranslation<COmnivellLocalization>> m_translation;
};

} // namespace

TEST_F(CommandBarsTest, MenuBarAndToolbarShowTranslatedTexts)
{
    // Declared before the frame and so destroyed after it, because the bars are given its address.
    CSharedTranslationClient client; // the frame's translator reaches the published object
    CXTPFrameWnd frame;
    frame.resize(520, 160);
    ASSERT_TRUE(initCommandBars(&frame, 128, key("ID_NAME_MENU_BAR"), &client));
    // The frame hands out its bars through a base type; the cast checks that initCommandBars()
    // installed the derived class.
    auto* bars = dynamic_cast<CMyCommandBars*>(frame.GetCommandBars());
    ASSERT_NE(bars, nullptr);
    CXTPMenuBar* menuBar = bars->GetMenuBar();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(text(menuBar->GetTitle()), "Menu Bar");
    // The menu captions checked below are read after this call. The toolbar needs no such step
    // here, because addToolbar() is given the translator itself.
    translateCommandBar(menuBar, &client);
    // Each pair is an icon id followed by a command id: icon 138 goes to command 139, the options
    // entry.
    const CommandIcon menuIcons[] = {{138, 139}};
    setCommandBarIcons(menuBar, menuIcons, 1);

    ASSERT_TRUE(addToolbar(&frame, 116, &client));
    // The menu bar is not part of this count, so the first toolbar has index 0.
    ASSERT_EQ(bars->GetCount(), 1);
    auto* tools = dynamic_cast<CMyToolbar*>(bars->GetAt(0)); // CMyToolbar is the class of new toolbars
    ASSERT_NE(tools, nullptr);
    // The pairs need not follow the order of the buttons, since they are matched by command id.
    // The icon id 0 leaves command 183 without an icon.
    const CommandIcon toolIcons[] = {{1080, 184}, {1082, 181}, {0, 183}, {1083, 182}};
    setCommandBarIcons(tools, toolIcons, 4);

    // the menu: top-level popups and their items, in place
    CXTPControls* top = menuBar->GetControls();
    ASSERT_EQ(top->GetCount(), 4);
    EXPECT_EQ(text(top->GetAt(0)->GetCaption()), "&File");
    EXPECT_EQ(text(top->GetAt(3)->GetCaption()), "&Help");
    CXTPControls* file = top->GetAt(0)->GetCommandBar()->GetControls();
    // The file popup has three resource entries, but the separator is not a control. It shows up
    // as the begin-group mark on the entry after it.
    ASSERT_EQ(file->GetCount(), 2);
    EXPECT_EQ(text(file->GetAt(0)->GetCaption()), "&Options...");
    EXPECT_EQ(text(file->GetAt(1)->GetCaption()), "E&xit");
    EXPECT_TRUE(file->GetAt(1)->GetBeginGroup());
    // The control and its QAction are checked separately: the menu on screen draws the action, so
    // a caption changed only in the control would not be seen.
    EXPECT_EQ(file->GetAt(0)->action()->text(), QStringLiteral("&Options..."));
    EXPECT_FALSE(file->GetAt(0)->action()->icon().isNull());

    // the toolbar: tooltips, status texts and icons from the resources
    CXTPControls* buttons = tools->GetControls();
    ASSERT_EQ(buttons->GetCount(), 4);
    EXPECT_EQ(text(buttons->GetAt(0)->GetTooltip()), "Delete Selection");
    EXPECT_EQ(text(buttons->GetAt(0)->GetDescription()), "Deletes the selected file or folder");
    EXPECT_EQ(buttons->GetAt(1)->action()->toolTip(), QStringLiteral("Empty Trash"));
    EXPECT_TRUE(buttons->GetAt(2)->GetBeginGroup());
    EXPECT_EQ(text(buttons->GetAt(3)->GetTooltip()), "Plain tooltip");
    EXPECT_EQ(text(buttons->GetAt(3)->GetDescription()), "Plain status text");
    EXPECT_FALSE(buttons->GetAt(0)->action()->icon().isNull());
    EXPECT_TRUE(buttons->GetAt(2)->action()->icon().isNull()); // its pair had icon id 0

    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(saveScreenshot(*menuBar->GetWidget(), QStringLiteral("translated_menu_bar")));
    EXPECT_TRUE(saveScreenshot(*tools->GetWidget(), QStringLiteral("translated_tools_toolbar")));
    QMenu* fileMenu = static_cast<QMenu*>(top->GetAt(0)->GetCommandBar()->GetWidget());
    // popup() returns at once, whereas exec() would block until the menu closes and leave no
    // chance to take the screenshot.
    fileMenu->popup(frame.mapToGlobal(QPoint(0, 20)));
    ASSERT_TRUE(waitFor([&] { return fileMenu->isVisible(); }));
    EXPECT_TRUE(saveScreenshot(*fileMenu, QStringLiteral("translated_menu_file")));
    fileMenu->hide();
}

TEST_F(CommandBarsTest, ToolbarWithoutTranslatorShowsKeysAndPlainTextsStay)
{
    CXTPFrameWnd frame;
    // Menu id 0 means that no menu bar is made; the toolbar can still be added.
    ASSERT_TRUE(initCommandBars(&frame, 0, "!Toolbar", nullptr));
    EXPECT_EQ(frame.GetCommandBars()->GetMenuBar(), nullptr);
    ASSERT_TRUE(addToolbar(&frame, 116, nullptr));
    CXTPControls* buttons = frame.GetCommandBars()->GetAt(0)->GetControls();
    // With no translator the tooltip is the second half of the resource string, split off but
    // still a key.
    EXPECT_EQ(buttons->GetAt(0)->GetTooltip(), key("ID_DELETE_SELECTED_FILE_TOOLTIP"));
    EXPECT_FALSE(addToolbar(&frame, 999, nullptr)); // no such resource
    // A null frame is reported by the return value, as is the unknown toolbar above.
    EXPECT_FALSE(initCommandBars(nullptr, 0, "", nullptr));
}

TEST_F(CommandBarsTest, CommandsRunAndStatesArePolled)
{
    CXTPFrameWnd frame;
    // The translation object is passed directly here, without a client in between; both serve as a
    // translator.
    ASSERT_TRUE(initCommandBars(&frame, 128, "", m_translation.get()));
    ASSERT_TRUE(addToolbar(&frame, 116, m_translation.get()));
    CXTPCommandBars* bars = frame.GetCommandBars();
    int deletes = 0;
    // The four buttons cover four cases: 181 has a command handler, 182 has nothing, 183 has a
    // handler and an update that checks it, and 184 has only an update that disables it. They are
    // buttons 0 to 3, as the separator takes no index.
    bars->OnCommand(181, [&] { ++deletes; });
    bars->OnCommand(183, [] {});
    bars->OnUpdateCommand(183, [](CXTPCmdUI& ui) { ui.SetCheck(true); });
    bars->OnUpdateCommand(184, [](CXTPCmdUI& ui) { ui.Enable(false); });
    frame.resize(400, 120);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    CXTPControls* buttons = bars->GetAt(0)->GetControls();
    // the timer polls the visible bars: a command nobody handles is disabled
    ASSERT_TRUE(waitFor([&] { return !buttons->GetAt(1)->GetEnabled(); }));
    EXPECT_TRUE(buttons->GetAt(0)->GetEnabled());
    EXPECT_TRUE(buttons->GetAt(2)->GetChecked());
    EXPECT_FALSE(buttons->GetAt(3)->GetEnabled());

    auto* toolBar = static_cast<CXTPToolBar*>(bars->GetAt(0))->GetToolBar();
    // Clicks the real tool button that Qt made for the action, so the whole way from the mouse
    // event to the command handler is covered.
    QWidget* button = toolBar->widgetForAction(buttons->GetAt(0)->action());
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(deletes, 1);

    // a popup asks its items' states just before it shows
    CXTPControl* exit = bars->GetMenuBar()->GetControls()->GetAt(0)->GetCommandBar()->GetControls()->GetAt(1);
    // Nobody handles 57665, so a poll may already have disabled it. Enabling it by hand makes sure
    // that the disabled state at the end comes from the update handler.
    exit->SetEnabled(true);
    bool asked = false;
    bars->OnUpdateCommand(57665, [&](CXTPCmdUI& ui) {
        asked = true;
        ui.Enable(false);
    });
    auto* fileMenu = static_cast<QMenu*>(bars->GetMenuBar()->GetControls()->GetAt(0)->GetCommandBar()->GetWidget());
    // The signal is raised directly, so the menu need not open. The states are asked for within
    // the call, and the checks can follow without a wait.
    emit fileMenu->aboutToShow();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(exit->GetEnabled());
}

TEST_F(CommandBarsTest, MenuTranslatedInPlace)
{
    CKitMenuItem owner = item(7, "ID_MENU_LAYOUT_DEF1");
    // Holds a popup inside the popup and a key with no translation, to show that translating goes
    // down into sub-menus and what it leaves for an unknown id.
    CKitResources::instance().addMenu(219, {popup("ID_LAYOUT_CAPTION", {owner, item(8, "ID_MENU_LAYOUT_DEF2"),
                                                                         CKitMenuItem::separator(),
                                                                         item(9, "ID_MENU_LAYOUT_FROMFILE"),
                                                                         popup("ID_MENU_HELP", {item(10, "ID_UNKNOWN")})})});
    CMenuLang menu(m_translation.get());
    ASSERT_TRUE(menu.LoadMenu(219));
    QMenu* layout = menu.GetSubMenu(0);
    ASSERT_NE(layout, nullptr);
    auto* ownerDrawn = new QWidgetAction(layout); // owner-drawn: left alone
    // The text is a key that does have a translation, so finding it unchanged proves that the
    // entry was skipped, not that its lookup failed.
    ownerDrawn->setText(QStringLiteral("Korvane.[ID_MENU_FILE][93D4B40D-EDD6-4941-9B10-3012D74C2C86]"));
    layout->addAction(ownerDrawn);
    menu.translate();

    const QList<QAction*> items = layout->actions();
    // Two entries, the separator, one more entry, the nested popup and the owner-drawn one make
    // six. Unlike in a command bar, the separator is an action here and takes an index.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Layout"));
    EXPECT_EQ(items[0]->text(), QStringLiteral("Standard Layout"));
    // The command id is kept in the action's data, and translating must change only the text.
    EXPECT_EQ(items[0]->data().toUInt(), 7u);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Compact Layout"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Load Layout from File..."));
    // The expected text works out as "&Help"; the ampersand marks the access key and is part of
    // the translation.
    EXPECT_EQ(items[4]->text(), QStringLiteral("&Hilfe").replace("Hilfe", "Help"));
    // An id without a translation is shown bare, stripped of the prefix and suffix of the key.
    EXPECT_EQ(items[4]->menu()->actions()[0]->text(), QStringLiteral("ID_UNKNOWN")); // sub-menus too
    EXPECT_EQ(items[5]->text(), ownerDrawn->text());
    EXPECT_TRUE(items[5]->text().startsWith("Korvane.["));
    EXPECT_FALSE(menu.LoadMenu(12345));
}
