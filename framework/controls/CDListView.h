// CDListView: the tile list of scripted dialogs ("ListView",
// "Fennick.DListView"): items with an image, a caption, a tooltip and data,
// shown as drawn tiles (the icon layout) or as a one-column report, with
// optional check boxes. Items live in a "Paneron.ControlItems" collection;
// item images are image controls made through the engine. Events:
// OnListViewClick, OnCheckStateChanged, OnDoubleClick (the item's index).
// User-interface thread.
//
// Choices for this system:
// - The list is Qt model/view over its entries (DHListView), so 100,000
//   items open and scroll without a stall; the control keeps its items in
//   collection order beside the collection, so drawing asks no script object.
// - put Selection with an index outside the items (below -1, or not below
//   the count) is ignored: nothing is unchecked and no event fires.
// - The report layout gets its column whenever it is chosen, and items
//   without an image draw their frame and caption (see DHListView).
// - The report layout shows each item's caption (entries added by AddItem
//   carry no native text of their own).
#pragma once

#include "CItemsConnection.h"
#include "CListViewItem.h"
#include "DHListView.h"
#include "FennickLib.h"

#include <shared/IDControlImpl.h>

#include <QPointer>

#include <vector>

class CDListView : public CComObjectRoot,
                   public CComCoClass<CDListView, &CLSID_DListView>,
                   public IDControlImpl<IDListView>,
                   public IItemsEventsSink,
                   public IListViewTiles {
public:
    KV_DECLARE_REGISTRY("Fennick.DListView.1", "Fennick.DListView", "DListView Class")

    BEGIN_COM_MAP(CDListView)
    COM_INTERFACE_ENTRY(IDListView)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDListView();
    ~CDListView() override;
    void FinalRelease();

    // ---- IDControl
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT UpdateTheme() noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDListView
    HRESULT OnListViewClick(LONG nIndex) noexcept override;
    HRESULT OnCheckStateChanged(LONG nIndex) noexcept override;
    HRESULT OnDoubleClick(LONG nIndex) noexcept override;
    HRESULT get_Items(IDispatch** out) noexcept override;
    HRESULT get_Selection(LONG* out) noexcept override;
    HRESULT put_Selection(LONG value) noexcept override;
    HRESULT get_Style(tagEListViewStyle* out) noexcept override;
    HRESULT put_Style(tagEListViewStyle value) noexcept override;
    HRESULT get_VisibleItemsX(LONG* out) noexcept override;
    HRESULT put_VisibleItemsX(LONG value) noexcept override;
    HRESULT get_VisibleItemsY(LONG* out) noexcept override;
    HRESULT put_VisibleItemsY(LONG value) noexcept override;
    HRESULT SetOnListViewClick(IDispatch* handler) noexcept override;
    HRESULT SetOnCheckStateChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnDoubleClick(IDispatch* handler) noexcept override;

    // ---- IItemsEventsSink
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) override;
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    // ---- IListViewTiles
    CListViewTile TileAt(int row) const override;
    void DrawImage(int row, QPainter& painter, const QPoint& at) const override;
    void SetTileChecked(int row, bool checked) override;
    void CheckOnly(int row) override;

    // The list window (tests drive it).
    DHListView* listWindow() const { return m_list; }

private:
    struct CEntry {
        CComPtr<IListViewItem> ref; // keeps item alive
        CListViewItem* item = nullptr;
    };
    // A new item at position (appended when negative or past the end), with
    // its native entry; false when none was made.
    bool _makeItem(const CComBSTR& caption, const CComBSTR& tooltip, CComPtr<IDImage> image, const VARIANT& data,
                   LONG position, VARIANT* out);
    CComPtr<IDImage> _resolveImage(const CComBSTR& reference);
    void _useItemSize(IDImage* image);
    void _addDeclaredItems(const XmlNode& element);

    ScriptEventHandler m_onListViewClick;
    ScriptEventHandler m_onCheckStateChanged;
    ScriptEventHandler m_onDoubleClick;
    CItemsConnection m_items;
    std::vector<CEntry> m_entries; // in collection order, one per native entry
    QPointer<DHListView> m_list;   // owned; deleted by CleanUp or the destructor
    tagEListViewStyle m_style = ListViewIcon;
    LONG m_visibleItemsX = -1;
    LONG m_visibleItemsY = -1;
    bool m_autoWidth = false;
    bool m_autoHeight = false;
    bool m_isFirstImage = true;
};
