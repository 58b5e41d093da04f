// Tests of the analysis lock: takers are served in the order they came, so a
// walk that lets go and takes it again cannot keep a waiting reader out.
#include "../CAnalyzeManager_p.h"

#include <platform/tests/WaitUntil.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(CBinarySemaphoreTest, AReleasedLockGoesToTheWaitingTakerBeforeItsHolderTakesItAgain)
{
    CBinarySemaphore lock;
    lock.acquire();
    bool readerHadIt = false; // written under the lock
    std::thread reader([&] {
        lock.acquire();
        readerHadIt = true;
        lock.release();
    });
    ASSERT_TRUE(waitUntil([&] { return lock.waitingCount() == 1; }));
    // what the walk does after every entry: let go and take it again at once
    lock.release();
    lock.acquire();
    EXPECT_TRUE(readerHadIt);
    lock.release();
    reader.join();
}

TEST(CBinarySemaphoreTest, WaitersAreServedInTheOrderTheyCameAndAnExtraReleaseLetsNobodyIn)
{
    CBinarySemaphore lock;
    lock.release(); // not held: ignored, the lock still has room for one holder only
    lock.acquire();
    std::mutex orderMutex;
    std::string order;
    const auto taker = [&](char name) {
        return std::thread([&, name] {
            lock.acquire();
            {
                std::lock_guard guard(orderMutex);
                order += name;
            }
            lock.release();
        });
    };
    std::thread first = taker('a');
    ASSERT_TRUE(waitUntil([&] { return lock.waitingCount() == 1; }));
    std::thread second = taker('b');
    ASSERT_TRUE(waitUntil([&] { return lock.waitingCount() == 2; }));
    std::thread third = taker('c');
    ASSERT_TRUE(waitUntil([&] { return lock.waitingCount() == 3; }));
    {
        std::lock_guard guard(orderMutex);
        EXPECT_EQ(order, ""); // held all along: nobody got in past the extra release
    }
    lock.release();
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(order, "abc");
    lock.acquire(); // free again after the last one
    lock.release();
}

} // namespace
