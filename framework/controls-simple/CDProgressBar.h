// CDProgressBar: the progress bar of scripted dialogs ("ProgressBar",
// "Fennick.DProgressBar"): a range, a position inside it and a step.
// User-interface thread.
//
// Choices for this system:
// - Positions are clamped to the range as the system's progress control
//   does (Qt's bar would ignore them), and StepIt past the end starts again
//   from the start.
// - Create sets the range before the position, so a descriptor's position
//   inside its own range survives.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class QProgressBar;

class CDProgressBar : public CComObjectRoot,
                      public CComCoClass<CDProgressBar, &CLSID_DProgressBar>,
                      public IDControlImpl<IDProgressBar> {
public:
    KV_DECLARE_REGISTRY("Fennick.DProgressBar.1", "Fennick.DProgressBar", "DProgressBar Class")

    BEGIN_COM_MAP(CDProgressBar)
    COM_INTERFACE_ENTRY(IDProgressBar)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDProgressBar();
    ~CDProgressBar() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT CleanUp() noexcept override;

    HRESULT get_StartPos(LONG* out) noexcept override;
    HRESULT put_StartPos(LONG value) noexcept override;
    HRESULT get_EndPos(LONG* out) noexcept override;
    HRESULT put_EndPos(LONG value) noexcept override;
    HRESULT get_Position(LONG* out) noexcept override;
    HRESULT put_Position(LONG value) noexcept override;
    HRESULT get_Step(LONG* out) noexcept override;
    HRESULT put_Step(LONG value) noexcept override;
    HRESULT StepIt() noexcept override;

private:
    QProgressBar* _bar() const;
    void _setRange();
    void _setPosition(LONG value);

    std::unique_ptr<CSimpleWindow> m_progress; // owned
    LONG m_start = 0;
    LONG m_end = 100;
    LONG m_step = 1;
};
