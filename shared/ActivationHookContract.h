// ActivationHookContract: what the process activator and the hook library
// Tolmarek agree on: the export "ActivationHook" with the shape of a
// call-window-procedure hook, the activation message (fixed name, number made
// from the name on both sides) and the record the hook receives.
// Header only; any thread.
#pragma once

#include <cstdint>

inline constexpr const char* kActivationHookExport = "ActivationHook";
inline constexpr const char* kActivationHookFile = "Tolmarek.so";
inline constexpr const char* kActivationMessageName = "Korvane_ProcessActivator_ActivateWindow";

// The message number: registered-message range 0xC000-0xFFFF, from the name
// (FNV-1a), so both sides get it without a shared registry.
constexpr std::uint32_t KvActivationMessage()
{
    std::uint32_t hash = 2166136261u;
    for (const char* p = kActivationMessageName; *p; ++p)
        hash = (hash ^ std::uint8_t(*p)) * 16777619u;
    return 0xC000u + hash % 0x4000u;
}

// The call-window-procedure record: message sent to window with its parameters.
// For the activation message, lParam is the window to bring to the front.
struct KvCallWindowRecord {
    std::intptr_t lParam;
    std::uintptr_t wParam;
    std::uint32_t message;
    std::uint64_t window; // the window system's id of the receiver (the foreground window)
};

// LRESULT ActivationHook(int code, WPARAM wParam, LPARAM lParam): code 0
// (HC_ACTION), lParam a KvCallWindowRecord*. Answers 1 when it activated the
// window, 0 otherwise (also for every message that is not the activation one).
using KvActivationHookFn = std::intptr_t (*)(int code, std::uintptr_t wParam, std::intptr_t lParam);
