// CDActiveX: the ActiveX host ("activex", "Paneron.DActiveX"): the element's
// "ProgID" names a registered control that is created in a child window at
// the element's place; scripts reach its own object through `Object`, and its
// events through the script item the engine adds for it. A control that
// cannot be made is replaced by a sunken, centred label naming the ProgID, so
// the dialog still opens. Only registered ProgIDs are created (the registry's
// classes, as every COM creation here). User-interface thread.
#pragma once

#include "PaneronLib.h"

#include <shared/IDControlImpl.h>

#include <QPointer>

class CAxControlHost;
class QLabel;

class CDActiveX : public CComObjectRoot,
                  public CComCoClass<CDActiveX, &CLSID_DActiveX>,
                  public IDControlImpl<IDActiveX> {
public:
    KV_DECLARE_REGISTRY("Paneron.DActiveX.1", "Paneron.DActiveX", "DActiveX Class")

    BEGIN_COM_MAP(CDActiveX)
    COM_INTERFACE_ENTRY(IDActiveX)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDActiveX();
    ~CDActiveX() override;

    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT get_Object(IDispatch** out) noexcept override;

private:
    CComPtr<IUnknown> m_hosted;       // the hosted control; null when hosting failed
    QPointer<CAxControlHost> m_host;  // owned: the hosting window
    QPointer<QLabel> m_fallback;      // owned: exists only when hosting failed
};
