// CXTPShortcutBarItem: one shortcut of the kit's shortcut bar: identifier,
// caption, tooltip, icon identifier (in the bar's image manager) and the
// client window shown above the buttons while it is selected. The bar owns
// its items; the client window belongs to whoever made it. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QPointer>
#include <QWidget>

class CXTPShortcutBar;

class KV_EXPORT CXTPShortcutBarItem {
public:
    CXTPShortcutBarItem(CXTPShortcutBar* bar, UINT id, QWidget* client);
    CXTPShortcutBarItem(const CXTPShortcutBarItem&) = delete;
    CXTPShortcutBarItem& operator=(const CXTPShortcutBarItem&) = delete;

    UINT GetID() const { return m_id; }
    void SetID(UINT id) { m_id = id; }
    CString GetCaption() const { return m_caption; }
    void SetCaption(const CString& caption);
    CString GetTooltip() const { return m_tooltip; }
    void SetTooltip(const CString& tooltip) { m_tooltip = tooltip; }
    // -1: no icon.
    int GetIconId() const { return m_iconId; }
    void SetIconId(int iconId);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);
    // The window shown in the client pane while the item is selected (none: an empty pane).
    QWidget* GetClientWindow() const { return m_client.data(); }
    void SetClientWindow(QWidget* client);
    CXTPShortcutBar* GetShortcutBar() const { return m_bar; }

private:
    CXTPShortcutBar* m_bar; // the owner
    UINT m_id;
    CString m_caption;
    CString m_tooltip;
    int m_iconId = -1;
    bool m_visible = true;
    QPointer<QWidget> m_client; // not owned
};
