// CDComboBox: the combo box of scripted dialogs ("ComboBox",
// "Fennick.DComboBox"): an editable combo or a drop-down list, its entries
// kept in a "Paneron.ControlItems" collection of CComboBoxItem objects; fires
// OnSelectedIndexChanged, OnDropDown and OnTextChanged. User-interface thread.
//
// Choices for this system:
// - The window is a QComboBox; its list is a popup of its own, so the window
//   is the closed combo (no 200 pixels of room below it).
// - Every native entry carries its item's key as item data: SelectedItem is
//   the item of the selected entry, a removed collection entry removes its
//   own native entry, and an item renames its own entry, in a sorted box too.
// - The remembered selection follows removals: an entry removed before it
//   moves it up by one, removing the selected entry (or all) clears it.
// - A sorted box inserts each added entry after the entries that compare
//   less or equal ignoring case; an inserted entry goes where it is asked.
// - The box reports its own notifications to OnCommand: a selection by the
//   user (1), typing (5), the list opening (7) and closing (8).
#pragma once

#include "CItemsConnection.h"
#include "FennickLib.h"

#include <framework/controls-simple/CSimpleWindow.h>
#include <shared/IDControlImpl.h>

#include <memory>

class QComboBox;
class QString;
class QVariant;
class CComboBoxItem;

class CDComboBox : public CComObjectRoot,
                   public CComCoClass<CDComboBox, &CLSID_DComboBox>,
                   public IDControlImpl<IDComboBox>,
                   private IItemsEventsSink {
public:
    KV_DECLARE_REGISTRY("Fennick.DComboBox.1", "Fennick.DComboBox", "DComboBox Class")

    BEGIN_COM_MAP(CDComboBox)
    COM_INTERFACE_ENTRY(IDComboBox)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDComboBox();
    ~CDComboBox() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnSelectedIndexChanged() noexcept override;
    HRESULT OnTextChanged() noexcept override;
    HRESULT get_DropDownStyle(tagEComboBoxStyle* out) noexcept override;
    HRESULT put_DropDownStyle(tagEComboBoxStyle value) noexcept override;
    HRESULT get_SelectedIndex(LONG* out) noexcept override;
    HRESULT put_SelectedIndex(LONG value) noexcept override;
    HRESULT get_SelectedItem(IDispatch** out) noexcept override;
    HRESULT get_Items(IDispatch** out) noexcept override;
    HRESULT get_Sort(VARIANT_BOOL* out) noexcept override;
    HRESULT put_Sort(VARIANT_BOOL value) noexcept override;
    HRESULT get_MaxLength(LONG* out) noexcept override;
    HRESULT put_MaxLength(LONG value) noexcept override;
    HRESULT SetOnSelectedIndexChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnTextChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnDropDown(IDispatch* handler) noexcept override;
    HRESULT OnDropDown() noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

    // The combo's window (null before Create and after CleanUp).
    QComboBox* combo() const;

private:
    class CWindow;

    // ---- IItemsEventsSink
    void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
    void OnInsert(LONG index, const std::vector<CComVariant>& params, VARIANT* item) override;
    bool OnRemoveItem(LONG index) override;
    void OnRemoveAll() override;

    // The item for a parameter list of text and data; null for another shape.
    CComPtr<IComboBoxItem> _makeItem(const std::vector<CComVariant>& params, VARIANT* item);
    // The position a sorted box adds the text at.
    int _sortedPosition(const QString& text) const;
    void _updateDroppedWidth();
    // Makes the item of a parameter list and its entry: at a position, or
    // (at -1) where a sorted box sorts it, else at the end. False when the
    // parameter list has another shape.
    bool _putEntry(const std::vector<CComVariant>& params, VARIANT* item, int at);
    // Puts an entry in at position, leaving the selection as it was.
    void _insertEntry(int position, const QString& text, const QVariant& key);
    // The remembered selection after an entry went in at position.
    void _followInsert(int position);
    // A notification of the window to OnCommand.
    void _notify(UINT code);

    std::unique_ptr<CSimpleWindow> m_comboWindow; // owned
    CItemsConnection m_items;
    tagEComboBoxStyle m_dropDownStyle = ComboDropDown;
    LONG m_maxLength = 0; // 0: the system's limit
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    bool m_sort = false;
    LONG m_selectedIndex = -1;
    ScriptEventHandler m_onSelectedIndexChanged;
    ScriptEventHandler m_onDropDown;
    ScriptEventHandler m_onTextChanged;
};
