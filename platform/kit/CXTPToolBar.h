// CXTPToolBar: a toolbar of the command bars on a QToolBar, docked in the
// frame (a QMainWindow) or a child of any widget (a toolbar outside a frame).
// Loads its buttons from a toolbar resource; the frame is asked to supply or
// adjust controls as they are made. User-interface thread.
#pragma once

#include "CXTPCommandBar.h"

#include <QPointer>
#include <QToolBar>

// Where a toolbar docks in its frame.
enum XTPBarPosition { xtpBarTop = 0, xtpBarBottom = 1, xtpBarLeft = 2, xtpBarRight = 3, xtpBarFloating = 4 };

// CalcDockingLayout modes (combined).
inline constexpr DWORD LM_HORZ = 0x4;
inline constexpr DWORD LM_HORZDOCK = 0x8;
inline constexpr DWORD LM_COMMIT = 0x40;
inline constexpr DWORD LM_HIDEWRAP = 0x80;

class KV_EXPORT CXTPToolBar : public CXTPCommandBar {
public:
    explicit CXTPToolBar(CXTPCommandBars* commandBars);
    ~CXTPToolBar() override;

    QWidget* GetWidget() const override { return m_toolBar; }
    QToolBar* GetToolBar() const { return m_toolBar; }

    // Puts the window in a parent outside any frame (visible child, id kept as object name).
    bool CreateToolBar(DWORD style, QWidget* parent, UINT id);
    // Buttons from the toolbar resource (0 = a group start); false for an unknown resource.
    virtual bool LoadToolBar(UINT resourceId);
    UINT GetBarID() const { return m_barId; }
    void SetBarID(UINT id) { m_barId = id; }

    void SetIconSize(QSize size) override;
    // The size the bar needs laid out in one row of at most `length` pixels.
    QSize CalcDockingLayout(int length, DWORD mode) const;

private:
    QPointer<QToolBar> m_toolBar; // a child of its frame or parent; deleted with the bar unless that went first
    UINT m_barId = 0;
};
