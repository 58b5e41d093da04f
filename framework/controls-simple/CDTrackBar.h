// CDTrackBar: the track bar of scripted dialogs ("TrackBar",
// "Fennick.DTrackBar"): a range, a position, the orientation and the side of
// its tick marks; OnPositionChanged fires when the position changes.
// User-interface thread.
//
// Choices for this system:
// - The slider reports its own movements as command 0: every change while
//   the thumb is not held, and one when it is let go, so dragging fires once.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class QSlider;

class CDTrackBar : public CComObjectRoot,
                   public CComCoClass<CDTrackBar, &CLSID_DTrackBar>,
                   public IDControlImpl<IDTrackBar> {
public:
    KV_DECLARE_REGISTRY("Fennick.DTrackBar.1", "Fennick.DTrackBar", "DTrackBar Class")

    BEGIN_COM_MAP(CDTrackBar)
    COM_INTERFACE_ENTRY(IDTrackBar)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDTrackBar();
    ~CDTrackBar() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    HRESULT OnPositionChanged() noexcept override;
    HRESULT get_Position(LONG* out) noexcept override;
    HRESULT put_Position(LONG value) noexcept override;
    HRESULT get_start(LONG* out) noexcept override;
    HRESULT put_start(LONG value) noexcept override;
    HRESULT get_end(LONG* out) noexcept override;
    HRESULT put_end(LONG value) noexcept override;
    HRESULT get_noTicks(VARIANT_BOOL* out) noexcept override;
    HRESULT put_noTicks(VARIANT_BOOL value) noexcept override;
    HRESULT SetOnPositionChanged(IDispatch* handler) noexcept override;

private:
    QSlider* _slider() const;
    // Moves to value (the slider limits it), remembers it and fires OnPositionChanged.
    void _moveTo(LONG value);
    void _applyTicks();

    std::unique_ptr<CSimpleWindow> m_slider; // owned
    LONG m_lastPosition = 0;
    bool m_verticalBar = false;
    bool m_ticksOnTopOrRight = false;
    ScriptEventHandler m_onPositionChanged;
};
