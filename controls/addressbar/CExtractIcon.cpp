// CExtractIcon: copies of the held icons.
#include "CExtractIcon.h"

CExtractIcon::~CExtractIcon()
{
    if (m_large)
        DestroyIcon(m_large);
    if (m_small)
        DestroyIcon(m_small);
}

// The held icons are destroyed before being replaced, so two nulls simply empty the object.
void CExtractIcon::setIcons(HICON large, HICON small)
{
    if (m_large)
        DestroyIcon(m_large);
    if (m_small)
        DestroyIcon(m_small);
    m_large = large;
    m_small = small;
}

HRESULT CExtractIcon::GetIconLocation(UINT, char*, UINT, int*, UINT*) noexcept { return E_NOTIMPL; }

HRESULT CExtractIcon::GetIconLocation(UINT, char16_t*, UINT, int*, UINT*) noexcept { return E_NOTIMPL; }

// Copies go out so that the caller can destroy its own while the held ones stay. The file, index
// and size are ignored. With only a small icon held and both asked for, *small is set, *large is
// left as it was and the answer is S_OK.
HRESULT CExtractIcon::Extract(const char16_t*, UINT, HICON* large, HICON* small, UINT) noexcept
{
    return KvComCall([&]() -> HRESULT {
        bool copied = false;
        if (large && m_large) {
            *large = CopyIcon(m_large);
            copied = copied || *large;
        }
        if (small && m_small) {
            *small = CopyIcon(m_small);
            copied = copied || *small;
        }
        return copied ? S_OK : E_FAIL;
    });
}

HRESULT CExtractIcon::Extract(const char*, UINT index, HICON* large, HICON* small, UINT iconSize) noexcept
{
    // Asks itself for the wide interface, so the copying is written once.
    CComQIPtr<IExtractIconW> wide(static_cast<IExtractIconA*>(this));
    if (!wide)
        return E_FAIL;
    return wide->Extract(nullptr, index, large, small, iconSize);
}
