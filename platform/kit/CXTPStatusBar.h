// CXTPStatusBar: the kit's status bar: of a frame, with panes by indicator
// id, the first (the separator, id 0) the message pane that shows command
// descriptions and the others fixed texts; or a child of any window (a
// dialog's), whose panes are all fixed texts added one by one, the separator's
// taking the width that is left. On a QStatusBar. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QPointer>
#include <QStatusBar>

#include <vector>

class QLabel;
class QMainWindow;

// The indicator id of the message pane.
inline constexpr UINT ID_SEPARATOR = 0;

class KV_EXPORT CXTPStatusBar {
public:
    CXTPStatusBar() = default;
    CXTPStatusBar(const CXTPStatusBar&) = delete;
    CXTPStatusBar& operator=(const CXTPStatusBar&) = delete;
    ~CXTPStatusBar();

    // Makes the bar as the frame's status bar; false without a frame.
    bool Create(QMainWindow* frame, DWORD style, UINT id);
    // Makes the bar a child of a window at its bottom edge; false without a parent.
    bool Create(QWidget* parent, DWORD style, UINT id);
    // One pane per indicator, in order.
    bool SetIndicators(const UINT* ids, int count);
    // A fixed-text pane with that indicator at position index (clamped to the panes there are).
    bool AddIndicator(UINT id, int index);
    // A pane's width in pixels (-1: as wide as its text; the separator's stretches anyway).
    void SetPaneWidth(int index, int width);
    int GetPaneWidth(int index) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return int(m_ids.size()); }
    void SetPaneText(int index, const CString& text);
    CString GetPaneText(int index) const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    QStatusBar* GetWidget() const { return m_bar; }
    UINT GetDlgCtrlID() const { return m_id; }

private:
    QPointer<QStatusBar> m_bar; // the frame's child; deleted with this object unless the frame went first
    std::vector<UINT> m_ids;
    std::vector<QPointer<QLabel>> m_panes; // null for the message pane
    UINT m_id = 0;
};
