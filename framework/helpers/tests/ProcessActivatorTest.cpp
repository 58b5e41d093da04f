// The process activator over a fake window system: the bounded search, the
// windows it accepts, the pop-up it activates, and an owner that goes while
// its activators still search.
#include "FakeActivationBackend.h"

#include <framework/helpers/CActivationThreadList.h>
#include <framework/helpers/CProcessActivator.h>
#include <platform/tests/ScratchFolder.h>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kPid = 4242;

KvForeignWindow window(std::uint64_t id, std::uint32_t pid, bool isVisible, bool isChild = false)
{
    return KvForeignWindow{id, pid, isVisible, isChild};
}

} // namespace

TEST(ProcessActivator, TimeOutIsCappedAtOneMinute)
{
    struct Case {
        std::uint32_t given, kept;
    };
    for (const Case& c : {Case{100000, 60000}, Case{0xFFFFFFFFu, 60000}, Case{60000, 60000}, Case{49, 49}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(CProcessActivatorBase(kPid, c.given, nullptr, nullptr).timeoutMs(), c.kept);
    }
}

TEST(ProcessActivator, ShortTimeOutGivesNoPassAtAll)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    fake->windows = {window(0x10, kPid, true)};
    CProcessActivatorBase activator(kPid, 49, fake, nullptr);
    EXPECT_EQ(activator.findMainWindow(), 0u);
    EXPECT_EQ(fake->enumerations, 0);
}

TEST(ProcessActivator, OnlyVisibleTopLevelWindowsOfTheProcessAreAccepted)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    fake->windows = {window(0x10, kPid, false), window(0x11, kPid, true, true), window(0x12, kPid + 1, true)};
    CProcessActivatorBase activator(kPid, 150, fake, nullptr); // three passes
    EXPECT_EQ(activator.findMainWindow(), 0u);
    EXPECT_EQ(fake->enumerations, 3);
}

TEST(ProcessActivator, WindowShownLaterGetsItsPopUpActivated)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    fake->windows = {window(0x12, kPid + 1, true), window(0x20, kPid, true), window(0x21, kPid, true)};
    fake->appearsOnPass = 3;
    fake->popupOwner = 0x20;
    fake->popup = 0x2F; // a modal pop-up over the main window
    CProcessActivatorBase activator(kPid, 60000, fake, nullptr);
    activator.run();
    EXPECT_EQ(fake->enumerations, 3);
    EXPECT_EQ(fake->activations, 1);
    EXPECT_EQ(fake->activated, 0x2Fu);
    EXPECT_EQ(fake->activatedFrom, 0x500u);
}

TEST(ProcessActivator, NoForegroundWindowMeansNoActivation)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    fake->foreground = 0;
    CProcessActivatorBase activator(kPid, 100, fake, nullptr);
    EXPECT_FALSE(activator.activateWindow(0x20));
    EXPECT_EQ(fake->activations, 0);
}

TEST(ProcessActivator, WithoutADisplayTheSearchEndsAtOnce)
{
    ScopedEnv noDisplay("DISPLAY", "");
    CProcessActivatorBase activator(kPid, 60000, KvCreateDefaultActivationBackend(), nullptr);
    EXPECT_EQ(activator.findMainWindow(), 0u); // returns without the minute of passes
    EXPECT_FALSE(activator.activateWindow(0x20));
}

TEST(ProcessActivator, ReleaseWhileTwoActivatorsSearchWaitsForBoth)
{
    const auto fake = std::make_shared<FakeActivationBackend>(); // no window ever shows
    auto list = std::make_unique<CActivationThreadList>([fake] { return fake; });
    ASSERT_TRUE(list->start(kPid, 0xFFFFFFFFu));
    ASSERT_TRUE(list->start(kPid + 1, 0xFFFFFFFFu));
    fake->waitForSearches(2);
    EXPECT_EQ(list->runningCount(), 2u);
    list.reset(); // the owner goes: both searches are stopped and joined first
    EXPECT_EQ(fake.use_count(), 1); // no activator holds the backend any more
    EXPECT_EQ(fake->read(fake->activations), 0);
}

TEST(ProcessActivator, EndedActivatorsLeaveTheList)
{
    const auto fake = std::make_shared<FakeActivationBackend>();
    fake->windows = {window(0x30, kPid, true)};
    CActivationThreadList list([fake] { return fake; });
    ASSERT_TRUE(list.start(kPid, 1000));
    list.joinAll(); // may stop the search before it found the window
    EXPECT_EQ(list.runningCount(), 0u);
    const int before = fake->read(fake->activations);
    // a list that was joined starts activators that search again, not stopped ones
    ASSERT_TRUE(list.start(kPid, 60000));
    fake->waitForActivations(before + 1);
    list.joinAll();
    EXPECT_EQ(fake->read(fake->activated), 0x30u);
}
