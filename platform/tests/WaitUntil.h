// waitUntil: polls a condition until it holds or a time-out passes; the tests
// of the platform's watchers wait with it for what their threads do.
#pragma once

#include <chrono>
#include <thread>

template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
