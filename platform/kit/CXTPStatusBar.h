// CXTPStatusBar: the kit's status bar of a frame: panes by indicator id, the
// first (the separator, id 0) the message pane that shows command
// descriptions; the others fixed texts. On a QStatusBar set into the frame.
// User-interface thread.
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
    // One pane per indicator, in order.
    bool SetIndicators(const UINT* ids, int count);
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
