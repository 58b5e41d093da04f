// CItemCollection: the generic menu item the support object describes menus
// with: a name, a bag of named properties (compared ignoring case) and ordered
// children; made only through trelliqMakeItem. UI thread.
#pragma once

#include "TrelliqInterfaces.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class CItemCollection : public CComObjectRoot, public IItemCollection {
public:
    BEGIN_COM_MAP(CItemCollection)
        COM_INTERFACE_ENTRY(IItemCollection)
        COM_INTERFACE_ENTRY(IItemData)
    END_COM_MAP()

    CItemCollection();
    ~CItemCollection();

    // IItemData
    HRESULT GetName(BSTR* name) noexcept override;
    HRESULT SetProperty(BSTR name, VARIANT value) noexcept override;
    HRESULT GetProperty(BSTR name, VARIANT* value) noexcept override;
    // IItemCollection
    HRESULT SetQuiet(BOOL quiet) noexcept override;
    HRESULT GetQuiet(BOOL* quiet) noexcept override;
    HRESULT GetCount(LONG* count) noexcept override;
    HRESULT GetItem(LONG index, IItemCollection** item) noexcept override;
    HRESULT Clone(IItemCollection** copy) noexcept override;
    HRESULT FindItem(BSTR path, IItemCollection** item) noexcept override;
    HRESULT RemoveItem(BSTR name) noexcept override;
    HRESULT InsertItem(BSTR before, LONG position, IItemData* item) noexcept override;

    void setName(BSTR name) { m_name = name; }

private:
    // Property names in the order of a case-insensitive comparison.
    struct CNameLess {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    CComBSTR m_name;
    std::map<std::u16string, CComVariant, CNameLess> m_properties;
    std::vector<CComPtr<IItemData>> m_children;
    bool m_isQuiet = true;
    CComPtr<IItemCollection> m_lastClone;
};

// A new item named name with "caption" and, when given, "iconID"; its
// IItemCollection in *out (E_INVALIDARG for a null out).
HRESULT trelliqMakeItem(const char16_t* name, const std::u16string& caption, std::optional<UINT> iconId,
                        IItemCollection** out);
// Sets a VT_I4 / VT_UNKNOWN property of an item.
HRESULT trelliqSetLongProperty(IItemData* item, const char16_t* name, LONG value);
HRESULT trelliqSetUnknownProperty(IItemData* item, const char16_t* name, IUnknown* value);
