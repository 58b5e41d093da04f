// CShortcutBarSubItem: one sub-item of a shortcut ("Fennick.ShortcutBarSubItems"):
// its text (its row in the shortcut's tree), its stored index, its tree row
// and its image. Made by its shortcut when a script adds or inserts it.
// User-interface thread.
//
// Choice for this system: the bar and the pane folder are held weakly, so a
// sub-item a script keeps after its shortcut went changes only itself.
#pragma once

#include "CPaneFolder.h"
#include "FennickLib.h"

#include <framework/controls-simple/FennickSimpleLib.h>

#include <com/ComObject.h>

#include <QPointer>

class CXTPShortcutBar;

class CShortcutBarSubItem : public CComObjectRoot,
                            public CComCoClass<CShortcutBarSubItem, &CLSID_ShortcutBarSubItem>,
                            public IDispatchImpl<IShortcutBarSubItem> {
public:
    KV_DECLARE_REGISTRY("Fennick.ShortcutBarSubItems.1", "Fennick.ShortcutBarSubItems", "ShortcutBarSubItem Class")

    BEGIN_COM_MAP(CShortcutBarSubItem)
    COM_INTERFACE_ENTRY(IShortcutBarSubItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A new sub-item (one reference, the caller's C++ object; *out is its interface).
    static HRESULT Make(const CComBSTR& text, CXTPShortcutBar* bar, CComPtr<IShortcutBarSubItem>& out,
                        CShortcutBarSubItem** object);

    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_TreeItem(LONG* out) noexcept override;
    HRESULT put_TreeItem(LONG value) noexcept override;
    HRESULT get_Image(IDispatch** out) noexcept override;

    // Set by the shortcut that shows it.
    void place(CPaneFolder* folder, HTREEITEM treeItem, LONG index);
    void setImage(IDImage* image) { m_image = image; }
    HTREEITEM treeItem() const { return m_treeItem; }

private:
    QPointer<CXTPShortcutBar> m_bar;
    QPointer<CPaneFolder> m_folder;
    CComBSTR m_text;
    LONG m_index = -1;
    HTREEITEM m_treeItem = 0;
    CComPtr<IDImage> m_image;
};
