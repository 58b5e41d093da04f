// CShortcutBarItem: one shortcut of a shortcut bar ("Fennick.ShortcutBarItem"):
// caption, tooltip, stored index, image, its kit item, and its pane folder
// holding either a panel of dialog controls or the tree of its sub-items,
// which live in its own item collection (SubItems). It asks its script before
// the tree selection moves (OnSubSelectChanging, allowed only by a true
// answer when there is a handler) and reports the move (OnSubSelectChange).
// User-interface thread.
//
// Choices for this system:
// - Sub-items are spoken of by their position in SubItems both ways: get
//   SubSelect, put SubSelect and the two events all use it, so a removal
//   never makes them name another sub-item.
// - A sub-item inserted at a position gets its tree row at that position.
// - The kit bar and the kit item are held weakly (the bar owns its items), so
//   a shortcut a script keeps after its bar went changes only itself.
#pragma once

#include "CItemsConnection.h"
#include "CPaneFolder.h"
#include "FennickLib.h"

#include <framework/controls-simple/FennickSimpleLib.h>

#include <com/ComObject.h>

#include <QPointer>

class CXTPShortcutBar;
class CXTPShortcutBarItem;

class CShortcutBarItem : public CComObjectRoot,
                         public CComCoClass<CShortcutBarItem, &CLSID_ShortcutBarItem>,
                         public IDispatchImpl<IShortcutBarItem>,
                         private IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.ShortcutBarItem.1", "Fennick.ShortcutBarItem", "ShortcutBarItem Class")

    BEGIN_COM_MAP(CShortcutBarItem)
    COM_INTERFACE_ENTRY(IShortcutBarItem)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    ~CShortcutBarItem();
    void FinalRelease();

    // A new shortcut of the bar with its sub-item collection (one reference in out).
    static HRESULT Make(IDEngine* engine, IDispatch* script, CXTPShortcutBar* bar, CComPtr<IShortcutBarItem>& out,
                        CShortcutBarItem** object);

    // ---- IShortcutBarItem
    HRESULT get_SubItems(IDispatch** out) noexcept override;
    HRESULT get_text(BSTR* out) noexcept override;
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT get_Index(LONG* out) noexcept override;
    HRESULT put_Index(LONG value) noexcept override;
    HRESULT get_tooltip(BSTR* out) noexcept override;
    HRESULT put_tooltip(BSTR value) noexcept override;
    HRESULT get_Image(IDispatch** out) noexcept override;
    HRESULT get_SubSelect(LONG* out) noexcept override;
    HRESULT put_SubSelect(LONG value) noexcept override;
    HRESULT GetPaneHeight(LONG* out) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnSubSelectChanging(LONG index, VARIANT_BOOL* allowChange) noexcept override;
    HRESULT OnSubSelectChange(LONG index) noexcept override;
    HRESULT SetOnSubSelectChanging(IDispatch* handler) noexcept override;
    HRESULT SetOnSubSelectChange(IDispatch* handler) noexcept override;

    // ---- what the bar sets up
    void setTexts(const CComBSTR& caption, const CComBSTR& tooltip);
    void setIndex(LONG index) { m_index = index; }
    void setImage(IDImage* image) { m_image = image; }
    void setKitItem(CXTPShortcutBarItem* item) { m_kitItem = item; }
    // The kit item, when the bar still has it.
    CXTPShortcutBarItem* kitItem() const;
    // Gives the shortcut a pane holding a panel control's window; false when it has a pane already.
    bool attachPanel(IDControl* panel, QWidget* window, bool showCaption);
    CPaneFolder* paneFolder() const { return m_folder.data(); }

private:
    // ---- the sub-items' events
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) override;
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    // The tree pane, made on the first sub-item and shown at once when the shortcut is selected.
    CPaneFolder* _treeFolder();
    // A sub-item with its tree row at position (-1: the end); the image is optional.
    void _addSubItem(const CComBSTR& text, const VARIANT* image, LONG position, VARIANT* item);
    // The position in SubItems of the sub-item shown in that tree row; -1 for none.
    LONG _positionOf(HTREEITEM treeItem) const;
    void _layoutBar() const;
    HRESULT _fire(const CComPtr<IDispatch>& handler, LONG index, VARIANT* result);

    CComPtr<IDispatch> m_onSubSelectChanging;
    CComPtr<IDispatch> m_onSubSelectChange;
    CComPtr<IDEngine> m_engine;
    CComPtr<IDispatch> m_script;
    CComBSTR m_caption;
    LONG m_index = -1;
    CComBSTR m_tooltip;
    QPointer<CXTPShortcutBar> m_bar;
    CComPtr<IDImage> m_image;
    QPointer<CPaneFolder> m_folder;    // owned (deleted by CleanUp); a child of the bar's window
    CXTPShortcutBarItem* m_kitItem = nullptr; // the bar's; checked against the bar before use
    CComPtr<IDControl> m_panel;        // the panel control shown in the folder
    CItemsConnection m_subItems;
};
