// Tests for CHandleTable: dead windows resolve to null, tokens are never reused,
// mistyped or unknown tokens are refused, registration from many threads.
#include <HandleTable.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Unrelated types with the same content, so only the type a token was registered with can tell
// them apart. CDerivedThing adds the case of a base class asked for in place of the registered
// type.
struct CFirstThing { int value = 1; };
struct CSecondThing { int value = 2; };
struct CDerivedThing : CFirstThing {};

// Widgets need an application; other tests may have made one already.
void s_ensureApplication()
{
    if (QApplication::instance())
        return;
    // Must be set before the application is constructed, which is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "KvPlatformTests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> s_app = std::make_unique<QApplication>(argc, argv);
}

TEST(HandleTableTest, DeadWindowResolvesToNull)
{
    s_ensureApplication();
    CHandleTable& table = CHandleTable::instance();
    // 0 is the handle of no window, which is why the real handles below must differ from it.
    EXPECT_EQ(table.windowHandle(nullptr), 0u);

    auto parent = std::make_unique<QWidget>();
    QWidget* child = new QWidget(parent.get());   // owned by its parent
    const std::uint32_t parentHandle = table.windowHandle(parent.get());
    const std::uint32_t childHandle = table.windowHandle(child);
    ASSERT_NE(parentHandle, 0u);
    ASSERT_NE(childHandle, 0u);
    EXPECT_NE(parentHandle, childHandle);
    EXPECT_EQ(table.windowHandle(parent.get()), parentHandle);   // one handle per window
    EXPECT_EQ(table.window(parentHandle), parent.get());
    EXPECT_EQ(table.window(childHandle), child);

    // Deleting the child also takes it out of its parent's list, so the parent's own deletion
    // later does not touch it again.
    delete child;
    EXPECT_EQ(table.window(childHandle), nullptr);
    EXPECT_EQ(table.window(parentHandle), parent.get());

    // A child dying with its parent goes too.
    QWidget* second = new QWidget(parent.get());
    const std::uint32_t secondHandle = table.windowHandle(second);
    parent.reset();
    EXPECT_EQ(table.window(parentHandle), nullptr);
    EXPECT_EQ(table.window(secondHandle), nullptr);

    // New widgets, possibly at a freed address, never get an old handle.
    std::set<std::uint32_t> seen = {parentHandle, childHandle, secondHandle};
    // Each widget dies at the end of its round, so the next may be allocated at the same address.
    // A table that trusted the address alone would hand out the dead widget's handle; insert
    // reports such a repeat by returning false in second.
    for (int i = 0; i < 50; ++i) {
        auto w = std::make_unique<QWidget>();
        const std::uint32_t h = table.windowHandle(w.get());
        EXPECT_TRUE(seen.insert(h).second) << h;
        EXPECT_EQ(table.window(h), w.get());
    }

    // Released explicitly: the handle no longer resolves, and the widget gets a new one.
    auto w = std::make_unique<QWidget>();
    const std::uint32_t before = table.windowHandle(w.get());
    // Releasing drops the handle while the widget lives on, so asking again must issue a new
    // number instead of reviving the old one.
    table.release(before);
    EXPECT_EQ(table.window(before), nullptr);
    const std::uint32_t after = table.windowHandle(w.get());
    EXPECT_NE(after, before);
    EXPECT_EQ(table.window(after), w.get());
}

// Registers and releases one object 1000 times. Neither the unchanged address nor the freed entry
// may bring an earlier token back, so a stale token cannot reach a later registration.
TEST(HandleTableTest, ObjectTokensAreNeverReused)
{
    CHandleTable& table = CHandleTable::instance();
    CFirstThing thing;
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t token = table.registerObject(&thing);   // the same object each time
        ASSERT_NE(token, 0u);
        // Object tokens start at 0x10000, which leaves the small numbers tried as strays in the
        // next test outside their range.
        EXPECT_GE(token, 0x10000u);
        EXPECT_TRUE(seen.insert(token).second) << token;
        EXPECT_EQ(table.resolve<CFirstThing>(token), &thing);
        table.release(token);
        EXPECT_EQ(table.resolve<CFirstThing>(token), nullptr);   // released: refused
    }
    // The type is spelled out because it cannot be deduced from nullptr; a null object gets token
    // 0.
    EXPECT_EQ(table.registerObject<CFirstThing>(nullptr), 0u);
}

TEST(HandleTableTest, UnknownAndMistypedTokensAreRefused)
{
    s_ensureApplication();
    CHandleTable& table = CHandleTable::instance();
    CFirstThing first;
    CSecondThing second;
    CDerivedThing derived;
    const std::uint32_t firstToken = table.registerObject(&first);
    const std::uint32_t secondToken = table.registerObject(&second);
    const std::uint32_t derivedToken = table.registerObject(&derived);
    auto widget = std::make_unique<QWidget>();
    const std::uint32_t windowToken = table.windowHandle(widget.get());

    EXPECT_EQ(table.resolve<CFirstThing>(firstToken), &first);
    EXPECT_EQ(table.resolve<CSecondThing>(secondToken), &second);
    EXPECT_EQ(table.resolve<CDerivedThing>(derivedToken), &derived);
    // Asking for a const view of the registered type is no mismatch.
    EXPECT_EQ(table.resolve<const CFirstThing>(firstToken), &first);

    EXPECT_EQ(table.resolve<CSecondThing>(firstToken), nullptr);
    EXPECT_EQ(table.resolve<CFirstThing>(secondToken), nullptr);
    EXPECT_EQ(table.resolve<CFirstThing>(derivedToken), nullptr);   // only the registered type
    EXPECT_EQ(table.resolve<QWidget>(windowToken), nullptr);        // a window is no object token
    EXPECT_EQ(table.window(firstToken), nullptr);                    // an object is no window
    // 0 to 0xFFFF lie below the lowest object token, and 0xFFFFFFFF is the other end of the range.
    for (std::uint32_t stray : {0u, 1u, 42u, 0xFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(stray);
        EXPECT_EQ(table.resolve<CFirstThing>(stray), nullptr);
        EXPECT_EQ(table.window(stray), nullptr);
    }

    // Starts out non-null so that the check after the failed call proves the output was set to
    // null and not merely left alone.
    CSecondThing* out = &second;
    EXPECT_EQ(table.resolve(firstToken, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(table.resolve(secondToken, &out), S_OK);
    EXPECT_EQ(out, &second);
    EXPECT_EQ(table.resolve<CSecondThing>(secondToken, nullptr), E_POINTER);

    // The table is shared by the whole process, while these objects live on this test's stack;
    // unreleased tokens would keep pointing at them after it returns.
    for (std::uint32_t t : {firstToken, secondToken, derivedToken})
        table.release(t);
}

// Eight threads register 500 times each, so 4000 tokens must all differ. Every second one is
// released at once, which mixes releases with the other threads' registrations.
TEST(HandleTableTest, ConcurrentRegistrationGivesDistinctTokens)
{
    CHandleTable& table = CHandleTable::instance();
    const int kThreads = 8;
    const int kEach = 500;
    // Sized before the threads start and never resized, so the registered addresses stay valid;
    // each thread uses its own element.
    std::vector<CSecondThing> things(kThreads);
    std::mutex resultMutex;
    std::vector<std::uint32_t> all;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Collected per thread and merged under the lock at the end, so that this mutex does
            // not serialise the table calls being tested.
            std::vector<std::uint32_t> mine;
            for (int i = 0; i < kEach; ++i) {
                const std::uint32_t token = table.registerObject(&things[t]);
                if (table.resolve<CSecondThing>(token) != &things[t])
                    mine.push_back(0);   // recorded as a failure below
                mine.push_back(token);
                if (i % 2)
                    table.release(token);
            }
            std::lock_guard lock(resultMutex);
            all.insert(all.end(), mine.begin(), mine.end());
        });
    // All threads must be done before the merged list is read without the lock.
    for (auto& t : threads)
        t.join();
    // A 0 here is either a refused registration or a token that did not resolve to its own
    // thread's object.
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
    const std::set<std::uint32_t> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    // The tokens kept by the threads must go before the objects do; those with odd i were released
    // earlier and are passed a second time.
    for (std::uint32_t token : all)
        table.release(token);
}

} // namespace
