// CDLine: the two-pixel etched separator of scripted dialogs ("Line",
// "Fennick.DLine"), horizontal or vertical. No events. User-interface thread.
//
// Choices for this system:
// - A vertical line is drawn vertical (a sunken vertical frame line); put
//   `direction` turns the drawn line too.
#pragma once

#include "CSimpleWindow.h"
#include "FennickSimpleLib.h"

#include <shared/IDControlImpl.h>

#include <memory>

class CDLine : public CComObjectRoot, public CComCoClass<CDLine, &CLSID_DLine>, public IDControlImpl<IDLine> {
public:
    KV_DECLARE_REGISTRY("Fennick.DLine.1", "Fennick.DLine", "DLine Class")

    BEGIN_COM_MAP(CDLine)
    COM_INTERFACE_ENTRY(IDLine)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDLine();
    ~CDLine() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT CleanUp() noexcept override;

    HRESULT get_direction(tagELineDirection* out) noexcept override;
    HRESULT put_direction(tagELineDirection value) noexcept override;

private:
    void _shape();

    std::unique_ptr<CSimpleWindow> m_line; // owned
    tagELineDirection m_direction = LineDirHorizontal;
};
