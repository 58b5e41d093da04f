// Controls in a kit toolbar beyond buttons: a combo whose choice runs its
// command, a slider as a custom widget, a label, a button popup with its menu,
// styles and widths; and a toolbar living outside any frame.
#include <kit/CXTPCommandBars.h>
#include <kit/CXTPFrameWnd.h>
#include <kit/CXTPPopupBar.h>

#include <core/tests/GuiTestSupport.h>

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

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
    QSlider* zoom = slider.get();
    CXTPControl* custom = controls->Add(xtpControlCustom, 1074);
    custom->SetCustomWidget(std::move(slider));
    custom->SetWidth(100);
    CXTPControl* combo = controls->Add(xtpControlComboBox, 1080);
    combo->GetComboBox()->addItems({QStringLiteral("Pie"), QStringLiteral("Bars")});
    CXTPControl* layouts = controls->Add(xtpControlButtonPopup, 144, "Layout", 0); // placed first
    layouts->GetCommandBar()->GetControls()->Add(xtpControlButton, 32779, "Standard");
    layouts->SetStyle(xtpButtonIconAndCaption);
    CXTPControl* fit = controls->Add(xtpControlButton, 1053, "Fit");
    fit->SetFlags(xtpFlagRightAlign);

    int chosen = -1;
    bars->OnCommand(1080, [&] { chosen = combo->GetComboBox()->currentIndex(); });
    frame.resize(500, 80);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    QToolBar* toolBar = bar->GetToolBar();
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
    QTest::keyClick(box, Qt::Key_Down); // a keyboard choice reports like a click would
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(label->GetComboBox(), nullptr);
    EXPECT_EQ(controls->FindControl(1074, xtpControlCustom), custom);
    EXPECT_EQ(controls->FindControl(1074, xtpControlButton), nullptr);
    QAction* removed = custom->action();
    controls->Remove(custom); // the control and its actions go
    EXPECT_FALSE(toolBar->actions().contains(removed));
    EXPECT_EQ(controls->FindControl(1074), nullptr);
}

TEST(CommandBarControls, ToolbarOutsideAFrameReportsToItsOwner)
{
    ensureGuiApplication();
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
    bars.UpdateCommands();
    EXPECT_TRUE(cancel->GetEnabled());
    EXPECT_FALSE(other->GetEnabled()); // nobody knows command 300
    cancel->Execute();
    EXPECT_FALSE(bars.Execute(300));
    EXPECT_EQ(owner.m_ran, (std::vector<UINT>{147, 300}));
}
