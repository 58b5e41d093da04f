// The frame's own keys and texts: a command's description in the status bar
// while its button is hovered and the idle text again when the pointer leaves,
// the edit keys reaching the window with the focus, F6 and Shift+F6 between
// the panes, activation giving the focus to the view, and the icons of toolbar
// resource 128 in the image manager.
#include "AppTestSupport.h"

#include <CMainFrame.h>
#include <KorvaneIds.h>
#include <KorvaneResources.h>
#include <kit/CXTPImageManager.h>
#include <kit/CXTPToolBar.h>

#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <filesystem>

using namespace korvane;

namespace {

class FrameKeysAndStatusTest : public KorvaneAppTest {
protected:
    void SetUp() override
    {
        KorvaneAppTest::SetUp();
        registerKorvaneResources();
        m_folder = m_scratch / "Keys";
        std::filesystem::create_directories(m_folder);
        m_frame = std::make_unique<CMainFrame>(CMainFrame::CStartOptions{CString((m_folder + "/").c_str()), false, true});
        ASSERT_TRUE(m_frame->create());
        m_frame->showMainWindow();
        m_frame->activateWindow();
        ASSERT_TRUE(waitFor([&] { return m_frame->isVisible() && m_frame->isActiveWindow(); }));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        closeFrame(m_frame);
        KorvaneAppTest::TearDown();
    }
    QToolButton* buttonOf(UINT command)
    {
        for (QToolButton* button : m_frame->findChildren<QToolButton*>())
            if (button->defaultAction() && button->defaultAction()->data().toUInt() == command)
                return button;
        for (QToolBar* bar : m_frame->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->statusTip() == QStringLiteral("Goes back to the previous folder"))
                    return qobject_cast<QToolButton*>(bar->widgetForAction(action));
        return nullptr;
    }

    std::string m_folder;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(FrameKeysAndStatusTest, AHoveredButtonShowsItsDescriptionUntilThePointerLeaves)
{
    QToolButton* back = buttonOf(ID_NAVIGATE_BACK);
    ASSERT_NE(back, nullptr);
    QLabel* idle = m_frame->statusBar()->findChild<QLabel*>();
    ASSERT_NE(idle, nullptr);
    // the pointer enters the button (as the application dispatches it), then leaves it
    QEnterEvent enter(back->rect().center(), back->mapTo(m_frame.get(), back->rect().center()),
                      back->mapToGlobal(back->rect().center()));
    QApplication::sendEvent(back, &enter);
    ASSERT_TRUE(waitFor([&] { return !m_frame->statusBar()->currentMessage().isEmpty(); }));
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("Goes back to the previous folder"));
    EXPECT_FALSE(idle->isVisible()) << "the description covers the idle text";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(back, &leave);
    ASSERT_TRUE(waitFor([&] { return m_frame->statusBar()->currentMessage().isEmpty(); }));
    EXPECT_TRUE(idle->isVisible());
    EXPECT_EQ(idle->text(), QString::fromUtf8(m_frame->getIdleMessage().GetString()));
}

TEST_F(FrameKeysAndStatusTest, EditKeysReachTheWindowWithTheFocus)
{
    // a text field of the frame (the status bar holds it here) with the focus
    auto* field = new QLineEdit(m_frame->statusBar()); // owned by the status bar
    m_frame->statusBar()->addPermanentWidget(field);
    field->show();
    field->setText(QStringLiteral("/srv/data"));
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    QApplication::clipboard()->clear();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/srv/data"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("/srv/data"));
    QTest::keyClick(field, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(field->text().isEmpty()) << "undo takes the paste back";
    // in the view the edit keys change nothing and reach no command
    m_frame->getView()->setFocus();
    QTest::keyClick(m_frame->getView(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(m_frame->getView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
}

TEST_F(FrameKeysAndStatusTest, F6MovesBetweenThePanesAndActivationFocusesTheView)
{
    QWidget* view = m_frame->getView();
    view->setFocus();
    ASSERT_TRUE(waitFor([&] { return view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()); }));
    const auto inView = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == view || view->isAncestorOf(focus));
    };
    m_frame->focusNextPane(true);
    ASSERT_TRUE(waitFor([&] { return !inView(); })) << "F6: the drives pane";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor(inView)) << "Shift+F6: back to the view";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(waitFor([&] { return !inView(); }));

    // another window takes the activation; coming back gives the view the focus
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }));
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(waitFor([&] { return m_frame->isActiveWindow(); }));
    EXPECT_TRUE(waitFor(inView));
}

TEST_F(FrameKeysAndStatusTest, TheOptionsCommandsHaveTheIconsOfToolbar128)
{
    CXTPImageManager* images = m_frame->GetCommandBars()->GetImageManager();
    ASSERT_NE(images, nullptr);
    for (UINT command : {ID_OPTIONS, ID_OPTIONS_PAGE2, ID_OPTIONS_PAGE3, ID_OPTIONS_PAGE4, ID_OPTIONS_PAGE5, kOptionsPage6})
        EXPECT_TRUE(images->hasIcon(command)) << command;
}
