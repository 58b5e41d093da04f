// CComboBoxItem: one entry of a combo box ("ComboBoxItem", made by the combo
// box, never by name): its text, the position it was added at, free data for
// scripts, and a key of its own that its native entry carries as item data.
// The key, not the position, finds the entry again, so renaming an item of a
// sorted box or of a box that lost entries renames the right one.
// User-interface thread.
#pragma once

#include "FennickLib.h"

#include <com/ComObject.h>

#include <QPointer>

#include <cstdint>

class QComboBox;

class CComboBoxItem : public CComObjectRoot,
                      public CComCoClass<CComboBoxItem, &CLSID_ComboBoxItem>,
                      public IDispatchImpl<IComboBoxItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.ComboBoxItem.1", "Fennick.ComboBoxItem", "ComboBoxItem Class")

    BEGIN_COM_MAP(CComboBoxItem)
    COM_INTERFACE_ENTRY(IComboBoxItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new item with a fresh key (one reference, the caller's).
    static HRESULT Make(const CComBSTR& text, const VARIANT& data, QComboBox* combo, IComboBoxItem** out);
    // The class behind an item interface this library made.
    static CComboBoxItem* Of(IComboBoxItem* item) { return static_cast<CComboBoxItem*>(item); }

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_data(VARIANT* out) noexcept override;
    HRESULT put_data(VARIANT value) noexcept override;

    // The value the item's native entry carries as its item data.
    std::uint64_t key() const { return m_key; }
    void setIndex(LONG index) { m_index = index; }
    const CComBSTR& text() const { return m_text; }

private:
    CComBSTR m_text;
    LONG m_index = -1;      // the entry's position when it was added
    CComVariant m_data;
    std::uint64_t m_key = 0;
    QPointer<QComboBox> m_combo; // the box the entry shows in
};
