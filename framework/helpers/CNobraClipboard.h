// CNobraClipboard: the clipboard class of the library ("Omnivell.Clipboard"),
// which declares no members and no events: it answers IUnknown and IDispatch
// only and is a connection-point container with nothing to connect. Created
// through COM; apartment-threaded.
#pragma once

#include "HelpersIds.h"

inline constexpr IID DIID__INobraClipboardEvents = KvGuid("{C4EE4CE7-C602-4CE5-B29D-CCCDB6CD9698}");

KV_DEFINE_IID(INobraClipboard, "3B054FA4-C205-4B9C-8237-629213E8B492")
struct INobraClipboard : IDispatch {
protected:
    ~INobraClipboard() = default;
};

class CNobraClipboard : public CComObjectRoot,
                        public CComCoClass<CNobraClipboard, &CLSID_NobraClipboard>,
                        public INobraClipboard,
                        public IConnectionPointContainerImpl<&DIID__INobraClipboardEvents> {
public:
    KV_DECLARE_REGISTRY("Omnivell.Clipboard.1", "Omnivell.Clipboard", "NobraClipboard Class")
    BEGIN_COM_MAP(CNobraClipboard)
    COM_INTERFACE_ENTRY(INobraClipboard)
    COM_INTERFACE_ENTRY2(IDispatch, INobraClipboard)
    KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    // IDispatch: no members to find or call.
    HRESULT GetTypeInfoCount(UINT* count) noexcept override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) noexcept override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) noexcept override;
};
