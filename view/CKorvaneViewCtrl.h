// CKorvaneViewCtrl: the analysis view control as a host embeds it: its
// dispinterface _DKorvaneView, its events _DKorvaneViewEvents, and its window
// (IQtControl), a child of the host's container. User-interface thread only.
#pragma once

#include "KorvaneViewIds.h"

#include <com/Com.h>
#include <com/QtControl.h>

#include <QPointer>
#include <QWidget>

KV_DEFINE_IID(_DKorvaneView, "46DEE26D-33D5-495F-94DB-0BBC166B86A5")
struct _DKorvaneView : IDispatch {
    virtual HRESULT AboutBox() = 0;

protected:
    ~_DKorvaneView() = default;
};

KV_BEGIN_DISPATCH_TABLE(_DKorvaneView)
    KV_DISP_METHOD(-552, "AboutBox", AboutBox)
KV_END_DISPATCH_TABLE()

KV_BEGIN_EVENT_TABLE(_DKorvaneViewEvents, DIID__DKorvaneViewEvents)
    KV_DISP_EVENT(1, "OnAnalyzeInProgress", VT_R8)
    KV_DISP_EVENT(2, "OnAnalyzeStarted")
    KV_DISP_EVENT(3, "OnAnalyzeFinished")
    KV_DISP_EVENT(4, "OnAnalyzeCanceled")
    KV_DISP_EVENT(5, "SynchroView", VT_BSTR)
    KV_DISP_EVENT(6, "OnAnalyzeAllDrivesInProgress", VT_R8)
    KV_DISP_EVENT(7, "OnAnalyzeAllDrivesCanceled")
    KV_DISP_EVENT(8, "OnAnalyzeAllDrivesFinished")
KV_END_DISPATCH_TABLE()

class CKorvaneViewCtrl : public CComObjectRoot,
                         public CComCoClass<CKorvaneViewCtrl, &CLSID_KorvaneView>,
                         public IDispatchImpl<_DKorvaneView>,
                         public IQtControl,
                         public IConnectionPointContainerImpl<&DIID__DKorvaneViewEvents> {
public:
    static const KvComClassInfo& _getClassInfo();

    BEGIN_COM_MAP(CKorvaneViewCtrl)
        COM_INTERFACE_ENTRY(_DKorvaneView)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IQtControl)
        KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    CKorvaneViewCtrl();
    virtual ~CKorvaneViewCtrl();

    // _DKorvaneView
    HRESULT AboutBox() override;

    // IQtControl
    HRESULT CreateControlWindow(HWND parent, HWND* window) override;
    HRESULT DestroyControlWindow() override;
    HRESULT GetControlWindow(HWND* window) override;

    // The control's window while it lives, else null.
    QWidget* window() const { return m_window; }

protected:
    // Builds what lives inside the control's window once it exists.
    virtual void onCreate();
    // Runs while the window still exists, before it is destroyed.
    virtual void onDestroy();

private:
    QPointer<QWidget> m_window; // parented to the host's container
};
