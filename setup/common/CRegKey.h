// CRegKey: the owner of an open registry key of the set-up code, closed when
// it goes. The opening call fills out(). One owner, one thread at a time.
#pragma once

#include <Registry.h>

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};
