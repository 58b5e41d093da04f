// Controls in a kit toolbar beyond buttons: a combo whose choice runs its
// command, a slider as a custom widget, a label, a button popup with its menu,
// styles and widths; and a toolbar living outside any frame.
#include <kit/CKitResources.h>
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPFrameWnd.h>
#include <kit/CXTPMenuBar.h>
#include <kit/CXTPPopupBar.h>
#include <kit/CXTPStatusBar.h>
#include <kit/CXTPToolBar.h>

#include <core/tests/GuiTestSupport.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// Builds command bars over real Qt widgets and compares the controls the kit reports with the
// actions, widgets and menus Qt holds. Commands are followed from a key press or direct call to a
// handler registered with OnCommand, or to an owner set on bars that have no frame. The last test
// follows a command's description from the string resources to the status bar. Each test calls
// ensureGuiApplication before it creates a widget, and the frame tests wait for the window to be
// exposed before checking sizes or sending input.
TEST(CommandBarControls, ComboSliderLabelAndPopupInABar)
{
    ensureGuiApplication();
    CXTPFrameWnd frame;
    ASSERT_TRUE(frame.InitCommandBars());
    CXTPCommandBars* bars = frame.GetCommandBars();
    CXTPToolBar* bar = bars->Add("View", xtpBarTop);
    CXTPControls* controls = bar->GetControls();

    CXTPControl* label = controls->Add(xtpControlLabel, 1075, "Zoom:");
    auto slider = std::make_unique<QSlider>(Qt::Horizontal);
    // The raw pointer is taken before ownership moves to the control, so the test can later check
    // that the toolbar shows this very slider. It isn't used after the control is removed.
    QSlider* zoom = slider.get();
    CXTPControl* custom = controls->Add(xtpControlCustom, 1074);
    custom->SetCustomWidget(std::move(slider));
    custom->SetWidth(100);
    CXTPControl* combo = controls->Add(xtpControlComboBox, 1080);
    // Filling an empty combo makes index 0 current. The handler is registered only afterwards, so
    // this change can't be mistaken for a user's choice.
    combo->GetComboBox()->addItems({QStringLiteral("Pie"), QStringLiteral("Bars")});
    CXTPControl* layouts = controls->Add(xtpControlButtonPopup, 144, "Layout", 0); // placed first
    layouts->GetCommandBar()->GetControls()->Add(xtpControlButton, 32779, "Standard");
    layouts->SetStyle(xtpButtonIconAndCaption);
    CXTPControl* fit = controls->Add(xtpControlButton, 1053, "Fit");
    fit->SetFlags(xtpFlagRightAlign);

    // The start value differs from the expected index 1, so the later check passes only if the
    // handler really ran.
    int chosen = -1;
    bars->OnCommand(1080, [&] { chosen = combo->GetComboBox()->currentIndex(); });
    frame.resize(500, 80);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    QToolBar* toolBar = bar->GetToolBar();
    // The two indices count different things: the kit's list holds controls only, while the Qt
    // toolbar's list also holds separator actions. The popup is therefore 0 in one and 1 in the
    // other.
    EXPECT_EQ(controls->IndexOf(layouts), 0);
    EXPECT_EQ(toolBar->actions().indexOf(layouts->action()), 1); // after its own group separator
    EXPECT_EQ(toolBar->widgetForAction(custom->action()), zoom);
    EXPECT_EQ(zoom->width(), 100);
    EXPECT_EQ(qobject_cast<QLabel*>(toolBar->widgetForAction(label->action()))->text(), QStringLiteral("Zoom:"));
    auto* popupButton = qobject_cast<QToolButton*>(toolBar->widgetForAction(layouts->action()));
    ASSERT_NE(popupButton, nullptr);
    EXPECT_EQ(popupButton->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(popupButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(popupButton->defaultAction()->menu(), static_cast<CXTPPopupBar*>(layouts->GetCommandBar())->GetMenu());

    QComboBox* box = combo->GetComboBox();
    ASSERT_EQ(toolBar->widgetForAction(combo->action()), box);
    box->setFocus();
    // Down moves the combo from index 0 to 1, and command 1080's handler stores that new index.
    QTest::keyClick(box, Qt::Key_Down); // a keyboard choice reports like a click would
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(label->GetComboBox(), nullptr);
    EXPECT_EQ(controls->FindControl(1074, xtpControlCustom), custom);
    // The second argument narrows the search by type: id 1074 exists, but as a custom control, so
    // asking for a button finds nothing.
    EXPECT_EQ(controls->FindControl(1074, xtpControlButton), nullptr);
    // The action is fetched while the control still exists. After Remove the pointer is only
    // compared with list entries, never dereferenced.
    QAction* removed = custom->action();
    controls->Remove(custom); // the control and its actions go
    EXPECT_FALSE(toolBar->actions().contains(removed));
    EXPECT_EQ(controls->FindControl(1074), nullptr);
}

TEST(CommandBarControls, ToolbarOutsideAFrameReportsToItsOwner)
{
    ensureGuiApplication();
    // Handles command 147 alone, but records each id before answering, so a refused command leaves
    // a trace too. It is declared before the bars that point to it and so outlives them.
    class COwner : public IXTPCommandTarget {
    public:
        bool OnCmdMsg(UINT id) override
        {
            m_ran.push_back(id);
            return id == 147;
        }
        bool OnUpdateCmdUI(CXTPCmdUI& ui) override { return ui.GetID() == 147; }
        std::vector<UINT> m_ran;
    } owner;
    QWidget pane;
    CXTPCommandBars bars;
    CXTPToolBar bar(&bars);
    ASSERT_TRUE(bar.CreateToolBar(0, &pane, 0xE800));
    bars.AttachToolBar(&bar);
    bars.SetOwner(&owner);
    CXTPControl* cancel = bar.GetControls()->Add(xtpControlButton, 147, "Cancel");
    CXTPControl* other = bar.GetControls()->Add(xtpControlButton, 300, "Other");
    EXPECT_EQ(bar.GetToolBar()->parentWidget(), &pane);
    pane.show();
    // Refreshes the enabled states at once, so the two checks below need no event loop: the owner
    // answers true for 147 and false for 300.
    bars.UpdateCommands();
    EXPECT_TRUE(cancel->GetEnabled());
    EXPECT_FALSE(other->GetEnabled()); // nobody knows command 300
    cancel->Execute();
    // The call returns false because the owner refuses 300, yet the owner was asked, which is why
    // 300 follows 147 in its record.
    EXPECT_FALSE(bars.Execute(300));
    EXPECT_EQ(owner.m_ran, (std::vector<UINT>{147, 300}));
}

TEST(CommandBarControls, TheStatusBarShowsAHoveredCommandsDescriptionUntilThePointerOrTheMenuLeaves)
{
    ensureGuiApplication();
    // a command with a string ("description\ntooltip") on a toolbar and in a menu, one without in the menu
    constexpr UINT kMenu = 64101, kToolbar = 64102, kDescribed = 64103, kPlain = 64104;
    // The resources are reached through a shared instance and this test doesn't take its entries
    // out again, so the four ids must not clash with ids other tests add.
    CKitResources& resources = CKitResources::instance();
    resources.addString(kDescribed, "Opens the report\nReport");
    CKitMenuItem described, plain;
    described.id = kDescribed;
    described.text = "&Report";
    plain.id = kPlain;
    plain.text = "&Plain";
    CKitMenuItem file;
    file.text = "&File";
    file.popup = {described, plain};
    resources.addMenu(kMenu, {file});
    CKitToolbarResource toolbar;
    toolbar.buttons = {kDescribed};
    resources.addToolbar(kToolbar, std::move(toolbar));

    CXTPFrameWnd frame;
    ASSERT_TRUE(frame.InitCommandBars());
    CXTPStatusBar status;
    ASSERT_TRUE(status.Create(&frame, 0, 59393));
    const UINT indicators[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(indicators, 1));
    CXTPCommandBars* bars = frame.GetCommandBars();
    CXTPMenuBar* menuBar = bars->SetMenu(kMenu, "Menu");
    ASSERT_NE(menuBar, nullptr);
    CXTPToolBar* bar = bars->Add("Tools", xtpBarTop);
    ASSERT_TRUE(bar->LoadToolBar(kToolbar));
    // Empty handlers are enough here: they make the commands known, so UpdateCommands doesn't
    // disable them as it does the unknown command 300 in the test above.
    bars->OnCommand(kDescribed, [] {});
    bars->OnCommand(kPlain, [] {});
    bars->UpdateCommands();
    auto* center = new QWidget(&frame); // owned by the frame
    frame.setCentralWidget(center);
    frame.resize(500, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QStatusBar* shown = frame.statusBar();
    ASSERT_NE(shown, nullptr);

    // the toolbar button: its description while the pointer is over it, the idle text after
    QToolButton* button = nullptr;
    // A toolbar can hold tool buttons of Qt's own with no default action, so that is checked
    // first. The status tip then identifies the button, and holds only the part of the string
    // before the newline.
    for (QToolButton* candidate : bar->GetToolBar()->findChildren<QToolButton*>())
        if (candidate->defaultAction() && candidate->defaultAction()->statusTip() == QStringLiteral("Opens the report"))
            button = candidate;
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(button);
    EXPECT_TRUE(waitFor([&] { return shown->currentMessage() == QStringLiteral("Opens the report"); }));
    QTest::mouseMove(center, center->rect().center());
    EXPECT_TRUE(waitFor([&] { return shown->currentMessage().isEmpty(); })) << "the pointer left the button";

    // the menu: the selected entry's description, nothing for an entry without one, the idle text once closed
    QMenuBar* menus = menuBar->GetMenuBar();
    QAction* title = nullptr;
    for (QAction* action : menus->actions())
        if (action->menu() && !title)
            title = action;
    ASSERT_NE(title, nullptr);
    QMenu* menu = title->menu();
    QTest::mouseClick(menus, Qt::LeftButton, {}, menus->actionGeometry(title).center());
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    // Presses Down until the wanted entry is active. The menu has two entries and the selection
    // wraps, so four steps are enough from any start; the limit stops the loop if the caption
    // never turns up. Captions are compared with their "&".
    const auto select = [&](const QString& caption) {
        for (int step = 0; step < 4 && (!menu->activeAction() || menu->activeAction()->text() != caption); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        return menu->activeAction() && menu->activeAction()->text() == caption;
    };
    ASSERT_TRUE(select(QStringLiteral("&Report")));
    EXPECT_EQ(shown->currentMessage(), QStringLiteral("Opens the report"));
    ASSERT_TRUE(select(QStringLiteral("&Plain")));
    EXPECT_TRUE(shown->currentMessage().isEmpty()) << "an entry without a description shows the idle text";
    // Puts the description back on show first. After the plain entry the message is already empty,
    // so closing from there would prove nothing.
    ASSERT_TRUE(select(QStringLiteral("&Report")));
    QTest::keyClick(menu, Qt::Key_Escape);
    // The first Escape goes to the open menu; this one goes to the menu bar, whose title can stay
    // active after its menu has closed.
    QTest::keyClick(menus, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->isVisible() && shown->currentMessage().isEmpty(); }))
        << "the closed menu leaves the idle text";
    frame.close();
}
