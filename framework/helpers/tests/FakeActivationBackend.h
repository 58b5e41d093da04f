// FakeActivationBackend: a window system for activator tests: windows that
// appear from a given pass on, a chosen foreground window, and a record of the
// searches and activations, with waits for them. Test code only.
#pragma once

#include <framework/helpers/IActivationBackend.h>

#include <condition_variable>
#include <mutex>

class FakeActivationBackend final : public IActivationBackend {
public:
    bool isAvailable() override
    {
        std::lock_guard guard(m_lock);
        ++searches;
        m_changed.notify_all();
        return true;
    }
    std::vector<KvForeignWindow> topLevelWindows() override
    {
        std::lock_guard guard(m_lock);
        ++enumerations;
        return enumerations >= appearsOnPass ? windows : std::vector<KvForeignWindow>{};
    }
    std::uint64_t lastActivePopup(std::uint64_t window) override
    {
        std::lock_guard guard(m_lock);
        return window == popupOwner ? popup : window;
    }
    bool isWindow(std::uint64_t window) override { return window != 0; }
    std::uint64_t foregroundWindow() override
    {
        std::lock_guard guard(m_lock);
        return foreground;
    }
    bool activateThroughHook(std::uint64_t fore, std::uint64_t target) override
    {
        std::lock_guard guard(m_lock);
        activatedFrom = fore;
        activated = target;
        ++activations;
        m_changed.notify_all();
        return true;
    }

    // Waits until `count` searches have started.
    void waitForSearches(int count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return searches >= count; });
    }
    // Waits until `count` activations have been carried out.
    void waitForActivations(int count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return activations >= count; });
    }
    template <class T>
    T read(const T& field)
    {
        std::lock_guard guard(m_lock);
        return field;
    }

    // set before the activator runs
    std::vector<KvForeignWindow> windows;
    int appearsOnPass = 1; // the enumeration (1-based) from which the windows are listed
    std::uint64_t popupOwner = 0, popup = 0;
    std::uint64_t foreground = 0x500;
    // recorded
    int searches = 0, enumerations = 0, activations = 0;
    std::uint64_t activated = 0, activatedFrom = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};
