// CDReportControl: the grid of scripted dialogs ("ReportControl",
// "Fennick.DReportControl"): the kit's report control (DHReportControl) with
// columns and rows kept in two "Paneron.ControlItems" collections, each row
// with its own collection of cells that carry check boxes, links, icons or
// the row's preview text. Events: OnSelectionChanged, OnItemStateChanged,
// OnItemClick and OnItemDoubleClick (row: the row's position among the rows,
// Index: the cell's position in its row). User-interface thread.
//
// Choices for this system:
// - Create fails (with the error, result false) when either collection
//   cannot be made, not only the rows'.
// - Rows and cells reach their kit record and cell through the objects they
//   belong to (see CReportControlRow), so removing and sorting rows never
//   touch another row, and a removed cell is removed from its row.
// - The outside resource resolver is not used: an "ImageList/Icon" is found
//   below the engine's root path only (a Src that leads out of it is skipped).
// - Columns are resizable by the user whatever the descriptor says (the
//   kit's columns all resize alike); "resizable" picks auto-sizing only.
// - An editable cell is marked so; the kit edits in no cell.
#pragma once

#include "CItemsConnection.h"
#include "DHReportControl.h"
#include "FennickLib.h"

#include <shared/IDControlImpl.h>

#include <QPointer>

class CDReportControl : public CComObjectRoot,
                        public CComCoClass<CDReportControl, &CLSID_DReportControl>,
                        public IDControlImpl<IDReportControl> {
public:
    KV_DECLARE_REGISTRY("Fennick.DReportControl.1", "Fennick.DReportControl", "DReportControl Class")

    BEGIN_COM_MAP(CDReportControl)
    COM_INTERFACE_ENTRY(IDReportControl)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDReportControl();
    ~CDReportControl() override;
    void FinalRelease();

    // ---- IDControl
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;

    // ---- IDReportControl
    HRESULT OnSelectionChanged() noexcept override;
    HRESULT OnItemStateChanged(LONG row, LONG Index) noexcept override;
    HRESULT OnItemClick(LONG row, LONG Index) noexcept override;
    HRESULT OnItemDoubleClick(LONG row, LONG Index) noexcept override;
    HRESULT get_Columns(IDispatch** out) noexcept override;
    HRESULT get_Rows(IDispatch** out) noexcept override;
    HRESULT SetOnSelectionChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnItemStateChanged(IDispatch* handler) noexcept override;
    HRESULT SetOnItemClick(IDispatch* handler) noexcept override;
    HRESULT SetOnItemDoubleClick(IDispatch* handler) noexcept override;

    // The report window (tests drive it).
    DHReportControl* reportWindow() const { return m_report; }

private:
    // The columns' and the rows' collection events.
    class CColumnsSink : public IItemsEventsSink {
    public:
        explicit CColumnsSink(CDReportControl& owner) : m_owner(owner) {}
        void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
        void OnInsert(LONG, const std::vector<CComVariant>&, VARIANT*) override {} // inserts make no column
        bool OnRemoveItem(LONG index) override;
        void OnRemoveAll() override;

    private:
        CDReportControl& m_owner;
    };
    class CRowsSink : public IItemsEventsSink {
    public:
        explicit CRowsSink(CDReportControl& owner) : m_owner(owner) {}
        void OnAddItem(const std::vector<CComVariant>& params, VARIANT* item) override;
        void OnInsert(LONG, const std::vector<CComVariant>&, VARIANT*) override {} // inserts make no row
        bool OnRemoveItem(LONG index) override;
        void OnRemoveAll() override;

    private:
        CDReportControl& m_owner;
    };

    void _loadIcons(const XmlNode& element);
    void _addDeclaredColumnsAndRows(const XmlNode& element);
    // After a column or row was added (or refused): the auto size, and a pack when the grid sizes itself.
    void _refit();

    ScriptEventHandler m_onSelectionChanged;
    ScriptEventHandler m_onItemStateChanged;
    ScriptEventHandler m_onItemClick;
    ScriptEventHandler m_onItemDoubleClick;
    CColumnsSink m_columnsSink{*this};
    CRowsSink m_rowsSink{*this};
    CItemsConnection m_columns;
    CItemsConnection m_rows;
    QPointer<DHReportControl> m_report; // owned; deleted by CleanUp or the destructor
    bool m_autoWidth = false;
    bool m_autoHeight = false;
};
