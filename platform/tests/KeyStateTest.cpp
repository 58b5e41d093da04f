// GetAsyncKeyState for Escape: the poll sees a press still waiting in the
// queue, drops the other input it pumps, lets other events through, and
// answers 0 for other keys.
#include "ShellTestSupport.h"

#include <KeyState.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

TEST(KeyStateTest, PollSeesEscapeAndDropsOtherInput)
{
    kvEnsureShellTestApplication();
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    // a typed letter and Escape, both still queued when the poll comes
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    bool isOtherEventDelivered = false;
    QMetaObject::invokeMethod(&edit, [&] { isOtherEventDelivered = true; }, Qt::QueuedConnection);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    EXPECT_TRUE(edit.text().isEmpty()); // the letter went nowhere
    EXPECT_TRUE(isOtherEventDelivered);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);

    // released: up again; outside a poll, input is delivered as ever
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), QStringLiteral("b"));
}
