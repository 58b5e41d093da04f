// CRegistryKey: the owner of an open registry key, closed when it goes; every
// opening of a key (RegOpenKeyExA, RegCreateKeyExA) fills one through out().
// The predefined roots (HKEY_CURRENT_USER, ...) are never held. Header only;
// one owner, one thread at a time.
#pragma once

#include "Registry.h"

class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { reset(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // For the opening call; a key held before is closed first.
    HKEY* out()
    {
        reset();
        return &m_key;
    }
    HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }
    void reset()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};
