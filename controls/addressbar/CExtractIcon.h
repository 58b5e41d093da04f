// CExtractIcon: an icon object holding a large and a small icon (either may be
// absent) that hands out copies; the drives button's icon. UI thread.
#pragma once

#include "TrelliqInterfaces.h"

class CExtractIcon : public CComObjectRoot, public IExtractIconA, public IExtractIconW {
public:
    BEGIN_COM_MAP(CExtractIcon)
        COM_INTERFACE_ENTRY(IExtractIconA)
        COM_INTERFACE_ENTRY(IExtractIconW)
    END_COM_MAP()

    ~CExtractIcon();

    // Takes ownership of both handles (null for none).
    void setIcons(HICON large, HICON small);

    HRESULT GetIconLocation(UINT flags, char* iconFile, UINT cchMax, int* index, UINT* outFlags) noexcept override;
    HRESULT Extract(const char* file, UINT index, HICON* large, HICON* small, UINT iconSize) noexcept override;
    HRESULT GetIconLocation(UINT flags, char16_t* iconFile, UINT cchMax, int* index,
                            UINT* outFlags) noexcept override;
    HRESULT Extract(const char16_t* file, UINT index, HICON* large, HICON* small, UINT iconSize) noexcept override;

private:
    HICON m_large = nullptr; // owned
    HICON m_small = nullptr; // owned
};
