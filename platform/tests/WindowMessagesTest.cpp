// Registered window messages: one number per name, distinct names distinct numbers.
#include <WindowMessages.h>

#include <QEvent>
#include <gtest/gtest.h>
#include <thread>

TEST(WindowMessages, SameNameSameNumber)
{
    const UINT progress = RegisterWindowMessageA("CKorvaneView::msg_progress");
    const UINT changes = RegisterWindowMessageA("CKorvaneView_CImp_dir_changes_notify");
    // The numbers must fit Qt's range for custom events, so that they can serve as event types.
    EXPECT_GE(progress, UINT(QEvent::User));
    EXPECT_LE(progress, UINT(QEvent::MaxUser));
    EXPECT_NE(progress, changes);
    // Zero is also the failure value, so a thread that got no number would fail the comparison.
    UINT fromThread = 0;
    std::thread([&] { fromThread = RegisterWindowMessageA("CKorvaneView::msg_progress"); }).join();
    EXPECT_EQ(fromThread, progress);
    // Neither an empty nor a null name gets a number.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}
