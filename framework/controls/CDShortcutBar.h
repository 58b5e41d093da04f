// CDShortcutBar: the navigation bar of scripted dialogs ("ShortcutBar",
// "Fennick.DShortcutBar"): large shortcut buttons with icons at the bottom
// and, above them, the client pane of the selected shortcut: a panel of the
// controls declared inside its "Shortcut" element, or the tree of sub-items
// scripts add. Shortcuts live in Items; the bar builds the kit items from the
// collection's events, asks OnSelectChanging before a click selects and
// reports OnShortcutClick. User-interface thread.
//
// Choices for this system:
// - A shortcut's identifier in the kit and its Index always equal its
//   position in Items: adding, inserting and removing renumber them all.
// - The auto height has room for every shortcut: n x item height + 2.
// - A shortcut's panel is the flow panel ("PanelControl"), which has a
//   window to put into the pane; it is sized to its pane. Only a "Shortcut"
//   element with controls inside gets one, so the others can still grow a
//   tree of sub-items.
#pragma once

#include "CItemsConnection.h"
#include "DHShortcutBar.h"
#include "FennickLib.h"

#include <kit/CXTPImageManager.h>
#include <shared/IDControlImpl.h>

#include <QPointer>

#include <memory>

class CShortcutBarItem;

class CDShortcutBar : public CComObjectRoot,
                      public CComCoClass<CDShortcutBar, &CLSID_DShortcutBar>,
                      public IDControlImpl<IDShortcutBar>,
                      private IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.DShortcutBar.1", "Fennick.DShortcutBar", "DShortcutBar Class")

    BEGIN_COM_MAP(CDShortcutBar)
    COM_INTERFACE_ENTRY(IDShortcutBar)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDShortcutBar();
    ~CDShortcutBar() override;
    void FinalRelease();

    // ---- IDControl overrides
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT UpdateTheme() noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDShortcutBar
    HRESULT OnShortcutClick(LONG nIndex) noexcept override;
    HRESULT OnSelectChanging(LONG nIndex, VARIANT_BOOL* allow) noexcept override;
    HRESULT get_Items(IDispatch** out) noexcept override;
    HRESULT get_ItemHeight(LONG* out) noexcept override;
    HRESULT put_ItemHeight(LONG value) noexcept override;
    HRESULT get_MinWidth(LONG* out) noexcept override;
    HRESULT put_MinWidth(LONG value) noexcept override;
    HRESULT get_Selection(LONG* out) noexcept override;
    HRESULT put_Selection(LONG value) noexcept override;
    HRESULT get_Pane(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Pane(VARIANT_BOOL value) noexcept override;
    HRESULT get_ShowActiveOnTop(VARIANT_BOOL* out) noexcept override;
    HRESULT put_ShowActiveOnTop(VARIANT_BOOL value) noexcept override;
    HRESULT get_SimplePane(VARIANT_BOOL* out) noexcept override;
    HRESULT put_SimplePane(VARIANT_BOOL value) noexcept override;
    HRESULT SetOnShortcutClick(IDispatch* handler) noexcept override;
    HRESULT SetOnSelectChanging(IDispatch* handler) noexcept override;

    DHShortcutBar* kitBar() const { return m_bar.data(); }
    int imageSizeThreshold() const { return m_imageSizeThreshold; }

private:
    // ---- the shortcuts' events
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) override;
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    void _readShortcuts(const XmlNode& element);
    // A shortcut for the entry (caption, tooltip, image; a panel when given),
    // its kit item appended; null when it cannot be made.
    CShortcutBarItem* _makeShortcut(const CComVariant& image, const CComVariant& caption, const CComVariant& tooltip,
                                    const CComVariant* panel, VARIANT* item);
    // Every kit identifier and every shortcut's Index (the added one's too) becomes its position.
    void _renumber(CShortcutBarItem* added);
    void _measureWidestItem();
    void _layout();
    void _afterChange();
    void _destroyBar();

    ScriptEventHandler m_onShortcutClick;
    ScriptEventHandler m_onSelectChanging;
    QPointer<DHShortcutBar> m_bar; // owned; also the template's window
    CItemsConnection m_items;
    int m_imageSizeThreshold = 0;
    int m_itemHeight = 25;
    bool m_autoHeight = true;
    bool m_autoWidth = true;
    int m_widestItem = 0;
    bool m_pane = false;
    bool m_simplePane = false;
    bool m_paneCaption = false;
    bool m_showActiveOnTop = true;
    int m_minWidth = -1;
    std::unique_ptr<CXTPImageManager> m_images; // the shortcuts' icons
};
